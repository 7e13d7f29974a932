// The lifecycle bench's stage beside N dead cameras and the program's lives
// on it: the stage (a fresh network namespace, X server, sound server, the
// world with N dead cameras) is made once; each life starts camviewer
// afresh (under `timeout -k`) with some cameras down from before its
// sign-in, signs in and ends with a close answered "Yes". Its debug.txt
// and present log are followed, and the moves the bench's parts are made
// of are here. Every wait for the program is bounded by the options'
// bound; times are on the steady clock (livebench::nowMs(), which the
// present log uses too).
#pragma once

#include <sys/types.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "journey_context.h"
#include "life_cameras.h"
#include "life_options.h"
#include "program_log.h"

namespace lifebench {

class LifeSession {
 public:
  LifeSession(const Options& o, std::string dir);
  ~LifeSession();
  LifeSession(const LifeSession&) = delete;
  LifeSession& operator=(const LifeSession&) = delete;

  // The stage with `dead` dead cameras.
  bool start(int dead, std::string* why);
  // A life of the program: the cameras in `down` are killed (the others
  // started) before the program starts; it signs in and its list is built.
  bool beginLife(const std::string& name, const std::set<std::string>& down, std::string* why);
  // Ends the life (close, "Yes") unless the program ended; its debug.txt is
  // kept as NAME-debug.txt in the run's folder.
  void endLife();
  // A world command and its answer (the line starting with `answer`): the
  // time the answer came, -1 when it did not (`why` set).
  double world(const std::string& line, const std::string& answer, std::string* why);
  // The camera's process killed (`kill ID`), or started again (`start ID`,
  // once it listens): the time of the world's answer, -1 when none came.
  double killCamera(const std::string& id, std::string* why);
  double startCamera(const std::string& id, std::string* why);

  // Signs in through the dialog and waits for the list to be built: the
  // time its line was logged, -1 when not within the bound (`why` set);
  // `clickedAt` the time of the click on "Sign in". The list's line and
  // time are kept (listedLine(), listedAt()).
  double signIn(double* clickedAt, std::string* why);
  size_t listedLine() const { return listedLine_; }
  double listedAt() const { return listedAt_; }
  // Waits for an Online report of each camera that runs, at or after log
  // line `from`: those that did not come Online within the bound.
  std::vector<std::string> waitOnline(size_t from);

  // Clicks the camera's tile: the time of the click, -1 when it failed.
  double clickTile(const std::string& id, std::string* why);
  // The camera's first new picture (packet and present at or after `from`)
  // within the bound from now: its present time, -1 when none came.
  double waitPicture(const std::string& id, double from);
  // Plays the camera in the single view by a click on its tile unless a new
  // picture of it was presented in the last two seconds; false when no
  // picture came.
  bool ensurePlaying(const std::string& id, std::string* why);

  // What the run noted on its way (printed under its row).
  void note(const std::string& text) { notes_.push_back(text); }
  const std::vector<std::string>& notes() const { return notes_; }

  livebench::ProgramLog& log() { return *log_; }
  journey::Stage& stage() { return *stage_; }
  journey::Journey& journey() { return *journey_; }
  const Options& options() const { return o_; }
  const std::string& dir() const { return dir_; }
  pid_t program() const { return program_; }
  double rssMb() const;
  int boundMs() const { return o_.bound * 1000; }
  int dead() const { return dead_; }
  bool running(const std::string& id) const { return !down_.count(id); }

 private:
  const Options& o_;
  std::string dir_, presentLog_;
  int dead_ = 0;
  journey::Report report_;
  std::unique_ptr<journey::Stage> stage_;
  std::unique_ptr<journey::Journey> journey_;
  std::unique_ptr<livebench::ProgramLog> log_;
  std::string life_;
  pid_t program_ = -1;
  std::set<std::string> down_;  // cameras killed and not started since
  size_t listedLine_ = 0;
  double listedAt_ = -1;
  std::vector<std::string> notes_;
};

}  // namespace lifebench
