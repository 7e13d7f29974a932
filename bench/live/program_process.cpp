/*
 * Finds, closes and clears the program's process. programProcess polls every 50 ms for a
 * descendant named camviewer. closeProgram closes it through the journey's screen and stops it if
 * it has not exited. killLeftover kills a pid only after checking in /proc that it is still a live
 * camviewer.
 */
#include "program_process.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "bench_measures.h"

namespace livebench {

pid_t programProcess(int timeoutMs) {
  const double end = nowMs() + timeoutMs;
  for (;;) {
    const std::vector<pid_t> found = descendantsNamed("camviewer");
    if (!found.empty()) return found.front();
    if (nowMs() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int closeProgram(journey::Journey& j) {
  std::string why;
  j.screen().closeAnswering(true, &why);
  const int status = j.stage().waitProgramExit(30000);
  // A -1 after the 30 s wait leads to a stop, and -1 is still what the caller gets.
  if (status == -1) j.stage().program().stop();
  return status;
}

void killLeftover(pid_t pid) {
  // Only the program: a number no longer its own is left alone.
  const auto running = [pid] {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm"), stat("/proc/" + std::to_string(pid) + "/stat");
    std::string name, fields;
    std::getline(comm, name);
    std::getline(stat, fields);
    const size_t paren = fields.rfind(')');
    // The state field follows the last ')' of /proc stat, since the name itself may hold ')'.
    // paren + 2 skips the ") ". A zombie (Z) counts as ended.
    return name == "camviewer" && paren != std::string::npos && fields.compare(paren + 2, 1, "Z") != 0;
  };
  // A pid of 0 or less would signal a process group, so it is refused before kill.
  if (pid <= 0 || !running()) return;
  kill(pid, SIGKILL);
  // Waits up to 10 s, 50 ms at a time, until the process is gone or a zombie.
  for (const double end = nowMs() + 10000; running() && nowMs() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace livebench
