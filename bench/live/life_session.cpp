/*
 * LifeSession owns one run's stage, its program log and the presents log. start is called once per
 * run: it prepares the directory, exports the presents log path, and starts the stage with 4
 * cameras plus the dead ones. After that, each life is a beginLife/endLife pair. In between, the
 * parts issue world commands, wait on log lines, click tiles and poll the presents log, and every
 * wait uses the same bound. down_ holds the cameras this session killed, and listedAt_ and
 * listedLine_ come from the latest sign-in.
 */
#include "life_session.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bench_measures.h"
#include "present_records.h"
#include "program_log_lines.h"
#include "program_process.h"

namespace fs = std::filesystem;

namespace lifebench {

using livebench::nowMs;

namespace {

// How long the world, the servers and each program may live: six lives
// with every wait at its bound, capped at the world's longest lifetime.
int lifetimeSeconds(const Options& o) {
  // With the defaults, one life is 120 + 60 + 20 + 20 + 4 * 360 = 1660 s. The worst case is 6 *
  // 1660 + 300 + 5 * (1440 + 20) = 17560 s, so the 3600 cap applies.
  const long long life = 120LL + o.turnsAfter + o.blinkSeconds + o.signedInSeconds + 4LL * o.bound;
  const long long worst = 6 * life + o.retrySeconds + o.cycles * (4LL * o.bound + o.signedInSeconds);
  return int(std::min<long long>(3600, worst));
}

constexpr int kPlayingWithinMs = 2000;
constexpr int kPicturePollMs = 200;

}  // namespace

LifeSession::LifeSession(const Options& o, std::string dir)
    : o_(o), dir_(std::move(dir)), presentLog_(dir_ + "/presents.txt") {}

LifeSession::~LifeSession() = default;

bool LifeSession::start(int dead, std::string* why) {
  dead_ = dead;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  // Clearing the file means pictures from an earlier run in the same directory are never counted
  // as new.
  fs::remove(presentLog_, ec);
  // Exported before the stage starts anything, so processes started later inherit this run's path.
  setenv("CAMVIEWER_PRESENT_LOG", presentLog_.c_str(), 1);
  const int lifetime = lifetimeSeconds(o_);
  stage_ = std::make_unique<journey::Stage>(dir_, o_.program);
  // The servers get 120 s and the program 60 s beyond the world's lifetime.
  stage_->setServersLifetime(lifetime + 120);
  stage_->setProgramLifetime(lifetime + 60);
  if (!stage_->start({"--lifetime", std::to_string(lifetime), "--cameras", "4", "--dead", std::to_string(dead)},
                     why))
    return false;
  // journey_ and log_ exist only after a successful start; beginLife and the parts use them
  // without checking.
  journey_ = std::make_unique<journey::Journey>(*stage_, report_);
  log_ = std::make_unique<livebench::ProgramLog>(stage_->dataDir());
  return true;
}

bool LifeSession::beginLife(const std::string& name, const std::set<std::string>& down, std::string* why) {
  life_ = name;
  for (const world::WorldCamera& c : stage_->env().cameras) {
    // Fails the life at the first camera whose kill or start was not acknowledged.
    if (down.count(c.id) && running(c.id) && killCamera(c.id, why) < 0) return false;
    if (!down.count(c.id) && !running(c.id) && startCamera(c.id, why) < 0) return false;
  }
  // Restarted before the program starts, so the sign-in and later searches see only this life's
  // lines.
  log_->restart();
  if (!journey_->startProgram(why)) return false;
  program_ = livebench::programProcess();
  double clicked = -1;
  // signIn sets listedAt_ and listedLine_, which the parts time their list age from.
  return signIn(&clicked, why) >= 0;
}

void LifeSession::endLife() {
  // The exit part may already have ended the program with "Yes"; closing it again is skipped.
  if (!stage_->programEnded()) livebench::closeProgram(*journey_);
  // A program that outlived its `timeout` would hold the single-instance lock.
  livebench::killLeftover(program_);
  log_->poll();
  std::error_code ec;
  // Each life's debug logs are kept under its name, e.g. "found-debug.txt", overwriting any copy
  // left from an earlier one.
  for (const char* name : {"debug.old.txt", "debug.txt"})
    if (fs::exists(stage_->dataDir() + "/" + name))
      fs::copy_file(stage_->dataDir() + "/" + name, dir_ + "/" + life_ + "-" + name,
                    fs::copy_options::overwrite_existing, ec);
  program_ = -1;
}

double LifeSession::world(const std::string& line, const std::string& answer, std::string* why) {
  // The time is taken once the world has answered, so it marks when the command took effect.
  return journey_->worldCommand(line, answer, why) ? nowMs() : -1;
}

double LifeSession::killCamera(const std::string& id, std::string* why) {
  const double at = world("kill " + id, "killed " + id, why);
  // Only an acknowledged kill or start changes down_.
  if (at >= 0) down_.insert(id);
  return at;
}

double LifeSession::startCamera(const std::string& id, std::string* why) {
  const double at = world("start " + id, "started " + id, why);
  if (at >= 0) down_.erase(id);
  return at;
}

double LifeSession::signIn(double* clickedAt, std::string* why) {
  // Polled before the click, so only a list built after this sign-in is found.
  const size_t from = log_->poll();
  const world::WorldEnv& env = stage_->env();
  if (!journey_->screen().signIn(env.account, env.password, why)) return -1;
  *clickedAt = nowMs();
  const size_t built = log_->waitFor(from, livebench::listBuilt(), boundMs());
  if (built == livebench::ProgramLog::npos) {
    *why = "no camera list within " + std::to_string(o_.bound) + " s of the sign-in";
    return -1;
  }
  // The built line's log position and time become the list age the parts wait on.
  listedLine_ = built;
  listedAt_ = log_->at(built);
  return listedAt_;
}

std::vector<std::string> LifeSession::waitOnline(size_t from) {
  // One deadline is shared by all the cameras, so the whole wait stays within one bound. Example:
  // if the first camera takes 300 s of a 360 s bound, the rest get 60 s together.
  const double end = nowMs() + boundMs();
  std::vector<std::string> missing;
  for (const world::WorldCamera& c : stage_->env().cameras) {
    if (!running(c.id)) continue;
    const int left = int(std::max(0.0, end - nowMs()));
    if (log_->waitFor(from, livebench::stateReport(c.id, livebench::kStateOnline), left) ==
        livebench::ProgramLog::npos)
      missing.push_back(c.id);
  }
  return missing;
}

double LifeSession::clickTile(const std::string& id, std::string* why) {
  return journey_->screen().clickInMain(journey::where::tile(journey_->cameraIndex(id)), why) ? nowMs() : -1;
}

double LifeSession::waitPicture(const std::string& id, double from) {
  const double end = nowMs() + boundMs();
  // Rereads the whole presents log every 200 ms until a picture newer than `from` shows up or the
  // bound passes. It returns that picture's time, or -1.
  for (;;) {
    const double at = livebench::firstNewPicture(livebench::readPresents(presentLog_), id, from);
    if (at >= 0 || nowMs() >= end) return at;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPicturePollMs));
  }
}

bool LifeSession::ensurePlaying(const std::string& id, std::string* why) {
  // A new picture within the last 2 s means the camera is already playing, and the tile is not
  // clicked again.
  if (livebench::firstNewPicture(livebench::readPresents(presentLog_), id, nowMs() - kPlayingWithinMs) >= 0)
    return true;
  const double click = clickTile(id, why);
  if (click < 0) return false;
  // The click counts as successful only when a new picture of the camera follows it within the
  // bound.
  if (waitPicture(id, click) >= 0) return true;
  *why = "no picture of " + id + " within " + std::to_string(o_.bound) + " s of a click on its tile";
  return false;
}

double LifeSession::rssMb() const { return livebench::processRssMb(program_); }

}  // namespace lifebench
