/*
 * Turns a LifeRun into text: one table row per run, detail lines under it, and one summary line.
 * Helpers reduce the vectors of samples and cycles to single figures: RSS start, end, largest and
 * growth, the slowest sign-out, the signed-out RSS drift and the most connect lines. A negative
 * number means no value. A -1 RSS or time reads "n/a" or "not within N s", while an untried Wait
 * or an empty vector reads "-". printHeader's column order is the order printRun fills.
 */
#include "life_figures.h"

#include <cstdio>
#include <sstream>

#include "bench_measures.h"
#include "life_cameras.h"

namespace lifebench {

using livebench::figure;

namespace {

// -1 when there are no samples, which difference turns into "n/a".
double rssStart(const LifeRun& r) { return r.rss.empty() ? -1 : r.rss.front().mb; }
double rssEnd(const LifeRun& r) { return r.rss.empty() ? -1 : r.rss.back().mb; }
// Starts at -1, so no samples gives -1, as rssStart does.
double rssLargest(const LifeRun& r) {
  double most = -1;
  for (const RssSample& s : r.rss) most = std::max(most, s.mb);
  return most;
}
// b - a with its sign, or "n/a".
std::string difference(double a, double b) {
  // Either value missing gives "n/a". Otherwise the sign is always shown: difference(120, 135) is
  // "+15" and difference(120, 118) is "-2".
  if (a < 0 || b < 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%+.0f", b - a);
  return text;
}
std::string rssGrowth(const LifeRun& r) { return r.rss.empty() ? "-" : difference(rssStart(r), rssEnd(r)); }

// The cycles' signed-out RSS, last minus first.
std::string rssDrift(const LifeRun& r) {
  // Example: signed-out RSS of 210 in the first cycle and 214 in the last gives "+4". Cycles in
  // between do not count.
  if (r.cycles.empty()) return "-";
  return difference(r.cycles.front().rssMb, r.cycles.back().rssMb);
}

// The longest sign-out to dialog over the cycles ("not within" when one was).
Wait slowestSignOut(const LifeRun& r) {
  Wait w;
  for (const CycleFigures& c : r.cycles) {
    if (!c.dialog.tried) continue;
    if (!w.tried)
      w = c.dialog;
    else if (w.seconds >= 0)
      w.seconds = c.dialog.seconds < 0 ? -1 : std::max(w.seconds, c.dialog.seconds);
  }
  return w;
}

// The most connect results a sign-out was followed by, and beside them the
// most lines of the connect timers' stops (each camera's timer says so as
// its link ends; no connect is started by them) and of other connect lines.
std::string mostConnectLines(const LifeRun& r) {
  // Each maximum is taken on its own, so results, timers and others may come from different
  // cycles. Example: 30 connect lines with 20 results and 8 timer stops gives 2 others.
  int most = -1, results = 0, timers = 0, others = 0;
  for (const CycleFigures& c : r.cycles) {
    most = std::max(most, c.connectLines);
    results = std::max(results, c.results);
    timers = std::max(timers, c.timers);
    others = std::max(others, c.connectLines - c.results - c.timers);
  }
  // Checked after the loop: no cycles is "-". If every cycle had -1 connect lines, most stays -1
  // and the text is "n/a".
  if (r.cycles.empty()) return "-";
  if (most < 0) return "n/a";
  std::string t = std::to_string(results) + " results (+" + std::to_string(timers) + " timer stops";
  if (others > 0) t += ", " + std::to_string(others) + " others";
  return t + ")";
}

// RSS values print with no decimals, or "-" when the RSS part did not run.
std::string mb(double v, bool run) { return run ? figure(v, 0) : "-"; }

std::string clickText(const LifeRun& r, int bound) {
  std::string t = r.click.picture.text(bound);
  // Both remarks are added only when the click was tried; otherwise the text is just "-".
  if (r.click.picture.tried && r.click.onlineBefore) t += " (Online before the click)";
  if (r.click.picture.tried && !r.click.contended) t += " (no dead cameras)";
  return t;
}

// "Yes" to the end, with the exit status when it was not 0.
std::string exitText(const LifeRun& r, int bound) {
  std::string t = r.exit.text(bound);
  // The status is shown only when the process ended within the bound and did not end with 0.
  if (r.exit.tried && r.exit.seconds >= 0 && r.exitStatus != 0) t += " (status " + std::to_string(r.exitStatus) + ")";
  return t;
}

// The blinked camera's way back Online: "stayed Online" when its loss was
// never reported, else the time (`inSentence`: with its unit).
std::string blinkOnline(const BlinkFigures& b, int bound, bool inSentence = false) {
  // A loss that was waited for but never reported means the tile never left Online. That wins over
  // whatever the online Wait holds.
  if (b.loss.tried && b.loss.seconds < 0) return "stayed Online";
  return inSentence ? b.online.phrase(bound) : b.online.text(bound);
}

void printBlink(const Options& o, int n, const BlinkFigures& b, bool played) {
  // loss is tried only when measureBlink got through both pause and resume; otherwise this blink
  // prints no line.
  if (!b.loss.tried) return;
  std::string line = "blink of " + b.camera + (played ? " (played" : " (not played") + ", paused " +
                     std::to_string(o.blinkSeconds) + " s): loss reported " + b.loss.phrase(o.bound) +
                     " after the pause; tile Online " + blinkOnline(b, o.bound, true) + " after the resume";
  if (played) line += "; picture back " + b.picture.phrase(o.bound) + " after the resume";
  std::printf("  %d dead: %s\n", n, line.c_str());
}

void printClick(const Options& o, int n, const ClickFigures& c) {
  if (!c.picture.tried) return;
  const std::string state = c.onlineBefore ? "already Online at the click"
                                           : "not Online at the click, Online " + c.online.phrase(o.bound) + " after it";
  std::printf("  %d dead: click on %s %d ms after it was started: %s; picture %s after the click\n", n,
              kClickedCamera, o.clickAfterMs, state.c_str(), c.picture.phrase(o.bound).c_str());
}

void printCycle(const Options& o, int n, size_t index, const CycleFigures& f) {
  // -1 means the connect lines were not counted in this cycle.
  const std::string lines = f.connectLines < 0 ? "n/a" : std::to_string(f.connectLines);
  // Cycles are numbered from 1 in the output.
  std::printf("  %d dead: cycle %zu: sign-out to the sign-in dialog %s, signed-out RSS %s MiB, P2P_connect lines "
              "after the sign-out began %s (%d connect results, %d retry-timer lines), sign-in to list %s%s%s\n",
              n, index + 1, f.dialog.phrase(o.bound).c_str(), figure(f.rssMb, 0).c_str(), lines.c_str(), f.results,
              f.timers, f.signIn.phrase(o.bound).c_str(), f.note.empty() ? "" : "; ", f.note.c_str());
}

void printDetails(const Options& o, const LifeRun& r) {
  const int n = r.dead;
  // The session's notes come first, so what a part could not arrange is read before its figures.
  for (const std::string& note : r.notes) std::printf("  note (%d dead): %s\n", n, note.c_str());
  printBlink(o, n, r.idle, false);
  printBlink(o, n, r.played, true);
  printClick(o, n, r.click);
  if (r.found.tried)
    std::printf("  %d dead: never-Online %s started once the list was %d s old: Online %s after it started\n", n,
                kFoundCamera, o.turnsAfter, r.found.phrase(o.bound).c_str());
  if (!r.rss.empty()) {
    std::printf("  %d dead: RSS MiB every %d s of retries:", n, o.rssEvery);
    for (const RssSample& s : r.rss) std::printf(" %s", figure(s.mb, 0).c_str());
    std::printf("\n");
  }
  for (size_t c = 0; c < r.cycles.size(); ++c) printCycle(o, n, c, r.cycles[c]);
  if (r.exit.tried)
    std::printf("  %d dead: \"Yes\" to the process's end %s (exit status %d)\n", n, r.exit.phrase(o.bound).c_str(),
                r.exitStatus);
  // Printed for every run, even a failed one.
  std::printf("  %d dead: the machine's load at the end %s\n", n, r.load.c_str());
}

}  // namespace

std::string Wait::text(int boundSeconds) const {
  if (!tried) return "-";
  // A tried wait with -1 seconds means the awaited thing did not happen within the bound.
  if (seconds < 0) return "not within " + std::to_string(boundSeconds) + " s";
  return figure(seconds, 2);
}

std::string Wait::phrase(int boundSeconds) const {
  // " s" is added only to a number, so "not within 360 s" never gets a second unit, and "-" stays
  // bare.
  return tried && seconds >= 0 ? text(boundSeconds) + " s" : text(boundSeconds);
}

void printHeader(const Options& o) {
  std::printf("times in seconds, RSS in MiB; \"-\": the part did not run; \"not within %d s\": it did not happen "
              "within the bound\n",
              o.bound);
  // The 14 columns here must match the 14 cells printRun writes, in the same order.
  std::printf("| dead | blink idle: Online | blink played: Online | blink played: picture | click: picture | "
              "found | RSS start | RSS end | RSS max | RSS end-start | sign-out to dialog (slowest) | signed-out RSS "
              "drift | P2P_connect after sign-out (most) | Yes to end |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
}

void printRun(const Options& o, const LifeRun& r) {
  if (!r.failed.empty()) {
    // A failed run's row has only the dead count and the reason; its detail lines still follow.
    std::printf("| %d | failed: %s |\n", r.dead, r.failed.c_str());
  } else {
    const bool rss = !r.rss.empty();
    std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.dead,
                blinkOnline(r.idle, o.bound).c_str(), blinkOnline(r.played, o.bound).c_str(),
                r.played.picture.text(o.bound).c_str(), clickText(r, o.bound).c_str(), r.found.text(o.bound).c_str(),
                mb(rssStart(r), rss).c_str(), mb(rssEnd(r), rss).c_str(), mb(rssLargest(r), rss).c_str(),
                rssGrowth(r).c_str(), slowestSignOut(r).text(o.bound).c_str(), rssDrift(r).c_str(),
                mostConnectLines(r).c_str(), exitText(r, o.bound).c_str());
  }
  printDetails(o, r);
  std::fflush(stdout);
}

std::string summary(const Options& o, const LifeRun& r) {
  std::ostringstream s;
  // The 4 matches the "--cameras 4" the session passes to the stage. The dead cameras come on top
  // of them.
  s << "life: " << r.dead << " dead + 4 cameras: ";
  if (!r.failed.empty()) return s.str() + "failed: " + r.failed;
  s << "blink not played Online " << blinkOnline(r.idle, o.bound) << ", played Online "
    << blinkOnline(r.played, o.bound) << " picture " << r.played.picture.text(o.bound) << "; click picture "
    << clickText(r, o.bound) << "; found " << r.found.text(o.bound) << "; RSS "
    << (r.rss.empty() ? "-" : figure(rssStart(r), 0) + " -> " + figure(rssEnd(r), 0) + " MiB in " +
                                  figure(r.rss.back().atS, 0) + " s (max " + figure(rssLargest(r), 0) + ", " +
                                  rssGrowth(r) + ")")
    << "; cycles (" << r.cycles.size() << "): sign-out to dialog at most " << slowestSignOut(r).text(o.bound)
    << ", signed-out RSS drift " << rssDrift(r) << " MiB, P2P_connect after sign-out at most "
    << mostConnectLines(r) << "; Yes to end " << exitText(r, o.bound);
  return s.str();
}

}  // namespace lifebench
