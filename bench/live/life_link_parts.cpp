// The parts about a camera's link: found by itself, clicked, blinking.
#include <thread>

#include "bench_measures.h"
#include "life_parts.h"
#include "program_log_lines.h"

namespace lifebench {

using livebench::sleepUntil;
using livebench::ProgramLog;

namespace {

// After ensurePlaying, the played camera gets 3 s more before the blink waits for its list age.
constexpr int kPlaySettleMs = 3000;

// The time of the first line from `from` on that `match` accepts, within
// the bound; -1 when none came.
double waitLine(LifeSession& s, size_t from, const ProgramLog::Match& match) {
  // Searches the program log from line index `from` for up to the session's bound. The line's time
  // is returned, not its index.
  const size_t at = s.log().waitFor(from, match, s.boundMs());
  return at == ProgramLog::npos ? -1 : s.log().at(at);
}

// Starts `camera` once the list has been up --turns-after seconds: the time
// of the world's "started", -1 when it did not start (noted).
double startWhenTurnsTaken(LifeSession& s, const std::string& camera) {
  // Example: a list built at 10000 ms with --turns-after 60 starts the camera at 70000 ms, by
  // which time the dead cameras' connects take every turn.
  sleepUntil(s.listedAt() + s.options().turnsAfter * 1000.0);
  std::string why;
  const double started = s.startCamera(camera, &why);
  if (started < 0) s.note(camera + " did not start: " + why);
  return started;
}

}  // namespace

void measureFound(LifeSession& s, Wait* out) {
  // Polled before the start, so an Online report that comes soon after "started" is still
  // searched.
  const size_t from = s.log().poll();
  const double started = startWhenTurnsTaken(s, kFoundCamera);
  // Nothing is measured, so the Wait stays untried and prints "-".
  if (started < 0) return;
  out->measure(started, waitLine(s, from, livebench::stateReport(kFoundCamera, livebench::kStateOnline)));
}

void measureClick(LifeSession& s, ClickFigures* out) {
  out->contended = s.dead() > 0;
  if (!out->contended)
    s.note("click: no dead camera is listed, so none takes a connect turn: the click is measured without them");
  // Taken before the start, so an Online report during the click delay is found and counts as
  // Online before the click.
  const size_t from = s.log().poll();
  const double started = startWhenTurnsTaken(s, kClickedCamera);
  if (started < 0) return;
  sleepUntil(started + s.options().clickAfterMs);
  const size_t clickLine = s.log().poll();
  const ProgramLog::Match online = livebench::stateReport(kClickedCamera, livebench::kStateOnline);
  // Only an Online report logged before the click's log position counts as "before".
  out->onlineBefore = s.log().find(from, online) < clickLine;
  if (out->onlineBefore) s.note("click: " + std::string(kClickedCamera) + " had come Online by itself before the click");
  std::string why;
  const double click = s.clickTile(kClickedCamera, &why);
  if (click < 0) {
    s.note("click: " + why);
    return;
  }
  out->picture.measure(click, s.waitPicture(kClickedCamera, click));
  // When the camera was already Online, no later Online report is awaited, and the Wait stays
  // untried.
  if (!out->onlineBefore) out->online.measure(click, waitLine(s, clickLine, online));
}

void measureBlink(LifeSession& s, const std::string& camera, bool played, BlinkFigures* out) {
  out->camera = camera;
  std::string why;
  // Only a note: the blink goes on even if the camera never reported Online.
  if (waitLine(s, s.listedLine(), livebench::stateReport(camera, livebench::kStateOnline)) < 0)
    s.note("blink: " + camera + " was not Online before its blink");
  if (played) {
    if (!s.ensurePlaying(camera, &why)) s.note("blink of the played camera: " + why);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPlaySettleMs));
  }
  // The same list age as the found and click parts, so the blink also competes with the dead
  // cameras' connects.
  sleepUntil(s.listedAt() + s.options().turnsAfter * 1000.0);
  // Taken before the pause, so the loss report is searched from there, including lines logged
  // during the pause.
  const size_t from = s.log().poll();
  const double paused = s.world("pause " + camera, "paused " + camera, &why);
  if (paused < 0) {
    s.note("blink: " + why);
    return;
  }
  // The pause lasts --blink-seconds, counted from when the world answered "paused".
  sleepUntil(paused + s.options().blinkSeconds * 1000.0);
  const double resumed = s.world("resume " + camera, "resumed " + camera, &why);
  if (resumed < 0) {
    s.note("blink: " + why);
    return;
  }
  // Back Online is an Online report after the report of the loss.
  const size_t loss =
      s.log().waitFor(from, livebench::stateReport(camera, livebench::kStateOnline, true), s.boundMs());
  out->loss.measure(paused, loss == ProgramLog::npos ? -1 : s.log().at(loss));
  if (loss == ProgramLog::npos) {
    s.note("blink of " + camera + ": no loss reported (its tile never left Online)");
  } else {
    // Searching from loss + 1 means only an Online report after the loss report counts as the way
    // back.
    out->online.measure(resumed, waitLine(s, loss + 1, livebench::stateReport(camera, livebench::kStateOnline)));
  }
  if (played) out->picture.measure(resumed, s.waitPicture(camera, resumed));
}

}  // namespace lifebench
