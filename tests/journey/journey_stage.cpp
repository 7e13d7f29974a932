/*
 * Sets up an isolated environment for one program run. start() enters a fresh network namespace,
 * makes a scratch folder, starts a virtual X server, a sound server and the world, then exports
 * the variables the program inherits. The desktop helper is created only at the end of start(), so
 * shot() needs a successful start() first. startProgram() and runAnotherCopy() launch the program,
 * optionally capped by timeout. The wait helpers poll its exit and its debug.txt log. The
 * destructor stops everything in reverse order, clears the exported variables and deletes the
 * scratch folder.
 */
#include "journey_stage.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "fresh_netns.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace journey {

Stage::Stage(std::string outDir, std::string program)
    : out_(std::move(outDir)), programPath_(std::move(program)) {}

// The program is stopped first, then the desktop, the sound server and the X server, which is the
// reverse of start().
Stage::~Stage() {
  if (program_) program_->stop();
  program_.reset();
  desk_.reset();
  sound_.stop();
  xvfb_.stop();
  // These variables are cleared so a later Stage in the same process does not inherit them.
  for (const char* v : {"CAMVIEWER_DATA_DIR", "XDG_RUNTIME_DIR", "CAMVIEWER_CLOUD_URL",
                        "CAMVIEWER_CLOUD_CA", "PULSE_SERVER"})
    unsetenv(v);
  std::error_code ignored;
  // Removal errors are ignored. A scratch path is set only after mkdtemp succeeded.
  if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
}

// Returns false with a message at the first failing step. Servers that were already started are
// stopped by the destructor.
bool Stage::start(const std::vector<std::string>& worldArgs, std::string* error) {
  // The world binds fixed ports, and the X server's abstract socket belongs
  // to the namespace it starts in: only the program here reaches it.
  *error = testsupport::enterFreshNetworkNamespace();
  // An empty error string means the namespace was entered.
  if (!error->empty()) return false;
  std::error_code ec;
  fs::create_directories(out_, ec);
  char pattern[] = "/tmp/camviewer_journey_XXXXXX";
  // mkdtemp replaces the XXXXXX in `pattern` itself, which then holds the created path.
  if (!mkdtemp(pattern)) {
    *error = "no scratch folder";
    return false;
  }
  scratch_ = pattern;
  fs::create_directories(dataDir());
  fs::create_directories(scratch_ + "/runtime");
  // Owner-only access (0700) is what a runtime folder must have.
  fs::permissions(scratch_ + "/runtime", fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (scratch_ + "/runtime").c_str(), 1);
  // The screen is 3840×2160.
  if (!xvfb_.start(3840, 2160, error, serversLifetime_)) return false;
  if (!sound_.start(scratch_ + "/pulse", error, serversLifetime_)) return false;
  if (!world_.start(worldArgs, error)) return false;
  // The program inherits this environment.
  xvfb_.exportDisplay();
  sound_.exportServer();
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("CAMVIEWER_DATA_DIR", dataDir().c_str(), 1);
  setenv("CAMVIEWER_CLOUD_URL", env().cloudUrl.c_str(), 1);
  setenv("CAMVIEWER_CLOUD_CA", env().caFile.c_str(), 1);
  unsetenv("CAMVIEWER_PROGRAM_DIR");
  // Needs the display of the running X server.
  desk_ = std::make_unique<testsupport::XDesktop>(xvfb_.display(), scratch_);
  return true;
}

bool Stage::startProgramAs(testworld::ChildProcess& child, std::string* error) const {
  // With a lifetime of 0 or less there is no cap. With 60, timeout sends TERM after 60 s and KILL
  // 10 s later if the program still runs.
  if (programLifetime_ <= 0) return child.start(programPath_, {}, error);
  return child.start("/usr/bin/timeout", {"-k", "10", std::to_string(programLifetime_), programPath_}, error);
}

bool Stage::startProgram(std::string* error) {
  // Any earlier program is stopped before it is replaced. Resetting the status keeps an old exit
  // from being reported for the new child.
  if (program_) program_->stop();
  program_ = std::make_unique<testworld::ChildProcess>();
  exitStatus_ = -1;
  return startProgramAs(*program_, error);
}

// Runs a second instance to completion and returns its wait() result, or −1 if it could not start.
int Stage::runAnotherCopy(int timeoutMs) {
  testworld::ChildProcess copy;
  std::string error;
  if (!startProgramAs(copy, &error)) return -1;
  return copy.wait(timeoutMs);
}

std::string Stage::log() const { return testsupport::readTextFile(dataDir() + "/debug.txt"); }

// A zero timeout only polls.
bool Stage::programEnded() { return waitProgramExit(0) != -1; }

// Once the child has been reaped, its status is cached, and later calls return it without waiting.
// −1 means there is no program or it is still running.
int Stage::waitProgramExit(int timeoutMs) {
  if (!program_) return -1;
  if (program_->running()) {
    const int status = program_->wait(timeoutMs);
    if (status == -1) return -1;
    exitStatus_ = status;
  }
  return exitStatus_;
}

// Polls the log every 100 ms. If the program has ended, the log is checked once more and the
// result returned without waiting out the timeout.
bool Stage::waitForLog(const std::string& needle, int count, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (countOf(log(), needle) < count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (programEnded()) return countOf(log(), needle) >= count;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::vector<CloudRequest> Stage::cloudRequests() const {
  const auto& v = env().values;
  // at() throws if the world did not provide these values.
  return clientRequests(v.at("WORLD_CLOUD_LOG"), std::stoi(v.at("WORLD_CLOUD_LOG_SKIP")));
}

QImage Stage::shot(const std::string& name) {
  const std::string path = out_ + "/" + name;
  return desk_->screenshot(path);
}

// Copies the file into the output folder under its base name, overwriting any earlier copy. It
// returns the copy's path, or an empty string on failure.
std::string Stage::keepFile(const std::string& path) const {
  const std::string copy = out_ + "/" + fs::path(path).filename().string();
  std::error_code ec;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  return ec ? std::string() : copy;
}

}  // namespace journey
