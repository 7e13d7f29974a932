// The lifecycle mode's options (dead_cameras_bench --life): which counts of
// dead cameras, which parts, and the durations and bounds of the parts.
#pragma once

#include <string>
#include <vector>

namespace lifebench {

// The parts, in the order a run measures them.
enum Part : unsigned {
  kRss = 1u << 0,     // RSS over --retry-seconds of retries
  kFound = 1u << 1,   // a never-Online camera started: found by itself
  kClick = 1u << 2,   // a click on a camera just reachable again
  kBlink = 1u << 3,   // a camera's power blinks, not played and played
  kCycles = 1u << 4,  // sign-out + sign-in cycles
  kExit = 1u << 5,    // close, "Yes": the process ends
};

struct Options {
  std::string program;
  std::vector<int> dead = {0, 60, 200};
  unsigned parts = kRss | kFound | kClick | kBlink | kCycles | kExit;
  int blinkSeconds = 20;  // how long a camera stays paused
  int turnsAfter = 60;    // the list's age before the found and click cameras start
  int clickAfterMs = 1000;  // from "started" to the click
  int retrySeconds = 300;
  int rssEvery = 15;
  int cycles = 5;
  int signedInSeconds = 20;  // signed in (list built, cameras online) before each sign-out
  int bound = 360;           // every wait for the program, seconds
  std::string out;

  bool has(Part p) const { return (parts & p) != 0; }
};

// Reads the arguments after "--life": an empty text, or the one that is wrong.
std::string parseOptions(int argc, char** argv, Options* o);
const char* usage();

}  // namespace lifebench
