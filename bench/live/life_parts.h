// The parts of a lifecycle run, each on a session whose program is signed
// in with its list built (life_bench.cpp runs them in the order below).
// What a part could not arrange or see it notes on the session.
#pragma once

#include <string>
#include <vector>

#include "life_figures.h"
#include "life_session.h"

namespace lifebench {

// RSS once the first connects began after the list, then every
// --rss-every seconds for --retry-seconds.
void measureRss(LifeSession& s, std::vector<RssSample>* out);

// The never-Online camera (killed before the sign-in) started once the
// list has been up --turns-after seconds: "started" to its Online report.
void measureFound(LifeSession& s, Wait* out);

// The clicked camera (killed before the sign-in) started at the same list
// age, its tile clicked --click-after-ms after "started": the click to its
// first picture and to its Online report, and whether it had come Online
// by itself before the click.
void measureClick(LifeSession& s, ClickFigures* out);

// The camera's power blinks: paused for --blink-seconds, resumed; from the
// resume to its Online report and, when `played` (the single view plays it
// first), to its next new picture.
void measureBlink(LifeSession& s, const std::string& camera, bool played, BlinkFigures* out);

// --cycles times: the played camera plays, sign-out from the user menu,
// the sign-in dialog, RSS signed out, the P2P_connect lines since the
// sign-out began, sign-in again, every running camera Online again, then
// --signed-in-seconds signed in.
void measureCycles(LifeSession& s, std::vector<CycleFigures>* out);

// The played camera plays; close, "Yes": to the process's end.
void measureExit(LifeSession& s, Wait* out, int* status);

}  // namespace lifebench
