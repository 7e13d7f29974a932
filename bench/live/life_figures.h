// What one run of the lifecycle bench found beside N dead cameras, and how
// it is printed: one table row per run as it is measured, detail lines
// under it, and a summary line per run at the end. A time the bench waited
// for reads "-" when its part did not run and "not within N s" when what
// it waited for did not happen within the bound.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "life_options.h"

namespace lifebench {

struct Wait {
  bool tried = false;
  double seconds = -1;  // -1: not within the bound
  // From `fromMs` to `atMs` (steady ms); `atMs` < 0: it did not happen.
  void measure(double fromMs, double atMs) {
    tried = true;
    seconds = atMs < 0 ? -1 : std::max(0.0, atMs - fromMs) / 1000;
  }
  // "-", "not within N s", or the seconds ("1.23").
  std::string text(int boundSeconds) const;
  // The same in a sentence: "1.23 s".
  std::string phrase(int boundSeconds) const;
};

// A camera's power blinks (paused, then resumed).
struct BlinkFigures {
  std::string camera;
  Wait online;   // resume to its tile's Online report
  Wait picture;  // resume to its next new picture (played camera only)
  Wait loss;     // pause to the first report of it not Online
};

// A click on a camera that was just made reachable.
struct ClickFigures {
  Wait picture;                // click to its first picture
  Wait online;                 // click to its Online report
  bool onlineBefore = false;   // it had come Online by itself before the click
  bool contended = false;      // dead cameras were listed (their retries take the turns)
};

struct RssSample {
  double atS = 0;  // since the first sample
  double mb = -1;
};

struct CycleFigures {
  Wait dialog;          // sign-out click to the sign-in dialog shown
  double rssMb = -1;    // signed out, once the dialog showed and a settle passed
  int connectLines = -1, results = 0, timers = 0;  // P2P_connect after the sign-out began
  Wait signIn;          // sign-in click to the list built
  std::string note;
};

struct LifeRun {
  int dead = 0;
  std::string failed;  // why the run stopped early
  std::vector<std::string> notes;
  BlinkFigures idle, played;
  ClickFigures click;
  Wait found;  // start to its Online report
  std::vector<RssSample> rss;
  std::vector<CycleFigures> cycles;
  Wait exit;  // "Yes" to the process's end
  int exitStatus = -1;
  std::string load;  // the machine's load averages at the run's end
};

void printHeader(const Options& o);
void printRun(const Options& o, const LifeRun& r);
std::string summary(const Options& o, const LifeRun& r);

}  // namespace lifebench
