/*
 * Classifies debug.txt lines by their message part only. messageOf() drops the stamp and level
 * before the first ":\t" and the " (file:" tail, so a function name in the tail never matches.
 * reportedState parses a camera's state number, and the Match builders wrap these tests for
 * ProgramLog's find, count and waitFor.
 */
#include "program_log_lines.h"

#include <cstdlib>

namespace livebench {

namespace {

constexpr const char* kStateReport = "update_device_state_Handler \"";
constexpr const char* kConnect = "P2P_connect";

}  // namespace

std::string messageOf(const std::string& line) {
  const size_t level = line.find(":\t");
  const size_t begin = level == std::string::npos ? 0 : level + 2;
  const size_t tail = line.rfind(" (file:");
  // The last " (file:" marks the tail. When it lies before the message begins, the message runs to
  // the end of the line.
  return line.substr(begin, tail == std::string::npos || tail < begin ? std::string::npos : tail - begin);
}

int reportedState(const std::string& line, const std::string& camera) {
  // The closing quote and the space keep "CAM0002" from matching "CAM00021".
  const std::string head = kStateReport + camera + "\" ";
  const std::string message = messageOf(line);
  const size_t at = message.find(head);
  if (at == std::string::npos) return -1;
  const char* number = message.c_str() + at + head.size();
  char* end = nullptr;
  const long state = std::strtol(number, &end, 10);
  // The number must end the message or be followed by a space. "10" and "4 (after …)" are
  // accepted, and "x" is refused.
  if (end == number || (*end && *end != ' ')) return -1;
  return int(state);
}

ProgramLog::Match stateReport(const std::string& camera, int state, bool other) {
  return [=](const std::string& line) {
    const int s = reportedState(line, camera);
    // other flips the test: false accepts only `state`, and true accepts any other valid state (0
    // or more).
    return s >= 0 && (s == state) != other;
  };
}

ProgramLog::Match anyStateReport() { return containing(kStateReport); }

ProgramLog::Match listBuilt() { return containing("set load_deviceList_succeed flag true"); }

ProgramLog::Match signOutBegins() { return containing("user_singout_Handler"); }

ConnectLine connectLineKind(const std::string& line) {
  const std::string message = messageOf(line);
  const size_t at = message.find(kConnect);
  if (at == std::string::npos) return ConnectLine::None;
  const std::string rest = message.substr(at + std::string(kConnect).size());
  // rfind at position 0 is a starts-with test. Results follow the name with a space and a quote,
  // while the timer's name runs on.
  if (rest.rfind(" \"", 0) == 0) return ConnectLine::Result;
  if (rest.rfind("_ahead_Thread_timer", 0) == 0) return ConnectLine::Timer;
  return ConnectLine::Other;
}

}  // namespace livebench
