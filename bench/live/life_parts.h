// The parts of a lifecycle run, each in a life of the program that has
// just signed in and built its list (life_bench.cpp says which life runs
// which). "Once the list is --turns-after s old" every connect turn is
// taken by the dead cameras' connects. What a part could not arrange or
// see it notes on the session.
#pragma once

#include <string>
#include <vector>

#include "life_figures.h"
#include "life_session.h"

namespace lifebench {

// RSS once the first connects began after the list, then every
// --rss-every seconds for --retry-seconds.
void measureRss(LifeSession& s, std::vector<RssSample>* out);

// The never-Online camera (down from before the sign-in) started once the
// list is --turns-after s old: "started" to its Online report.
void measureFound(LifeSession& s, Wait* out);

// The clicked camera (down from before the sign-in) started at the same
// list age, its tile clicked --click-after-ms after "started": the click
// to its first picture and to its Online report, and whether it had come
// Online by itself before the click.
void measureClick(LifeSession& s, ClickFigures* out);

// The camera, Online (and when `played` playing in the single view), is
// paused once the list is --turns-after s old (its power blinks) for
// --blink-seconds and resumed: from the resume to its Online report and,
// when played, to its next new picture.
void measureBlink(LifeSession& s, const std::string& camera, bool played, BlinkFigures* out);

// --cycles times: every running camera Online, the list --signed-in-seconds
// old, the played camera plays; sign-out from the user menu, the sign-in
// dialog, RSS signed out, the P2P_connect lines since the sign-out began;
// sign-in again.
void measureCycles(LifeSession& s, std::vector<CycleFigures>* out);

// As before a sign-out; then close, "Yes": to the process's end.
void measureExit(LifeSession& s, Wait* out, int* status);

}  // namespace lifebench
