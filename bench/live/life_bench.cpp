/*
 * Runs the lifecycle bench. It parses the options, picks an output directory, and prints the plan
 * and the table header. Then, for each count of dead cameras, it runs one LifeRun through
 * runPerCount, which prints each row as it is measured and collects the summaries. A run opens one
 * LifeSession and starts its world with that many dead cameras. It then walks kLives in order, and
 * each selected life gets its own program sign-in with the life's camera down. After the first
 * failure the remaining lives are skipped, and each life that began is ended before the next.
 */
#include "life_bench.h"

#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <set>

#include "bench_measures.h"
#include "life_parts.h"
#include "runs_per_count.h"

namespace lifebench {

namespace {

// A life of the program: run when one of its parts is asked for, with the
// camera `down` (if any) unreachable from before its sign-in, so that the
// program never saw it Online.
struct Life {
  const char* name;
  unsigned parts;
  const char* down;
  std::function<void(const Options&, LifeSession&, LifeRun*)> run;
};

// A life is selected when o.parts shares any bit with its parts, so kBlink selects both blink
// lives. Cycles and exit share the last life because exit closes the program, and cycles run
// before it.
const Life kLives[] = {
    {"rss", kRss, nullptr, [](const Options&, LifeSession& s, LifeRun* r) { measureRss(s, &r->rss); }},
    {"found", kFound, kFoundCamera, [](const Options&, LifeSession& s, LifeRun* r) { measureFound(s, &r->found); }},
    {"click", kClick, kClickedCamera,
     [](const Options&, LifeSession& s, LifeRun* r) { measureClick(s, &r->click); }},
    {"blink-idle", kBlink, nullptr,
     [](const Options&, LifeSession& s, LifeRun* r) { measureBlink(s, kIdleCamera, false, &r->idle); }},
    {"blink-played", kBlink, nullptr,
     [](const Options&, LifeSession& s, LifeRun* r) { measureBlink(s, kPlayedCamera, true, &r->played); }},
    {"end", kCycles | kExit, nullptr,
     [](const Options& o, LifeSession& s, LifeRun* r) {
       if (o.has(kCycles)) measureCycles(s, &r->cycles);
       if (o.has(kExit)) measureExit(s, &r->exit, &r->exitStatus);
     }},
};

LifeRun runOnce(const Options& o, int index, int dead) {
  LifeRun r;
  r.dead = dead;
  // Each run gets its own directory, e.g. index 1 with 60 dead gives "<out>/1-dead-60".
  LifeSession s(o, o.out + "/" + std::to_string(index) + "-dead-" + std::to_string(dead));
  std::string why;
  // When the world could not start, every life below is skipped by the failed check.
  if (!s.start(dead, &why)) r.failed = why;
  for (const Life& life : kLives) {
    if (!r.failed.empty() || !(o.parts & life.parts)) continue;
    std::set<std::string> down;
    // beginLife kills the cameras in this set and starts every other camera, so each life starts
    // from its own set, whatever the previous life left.
    if (life.down) down.insert(life.down);
    if (s.beginLife(life.name, down, &why))
      life.run(o, s, &r);
    else
      r.failed = std::string(life.name) + ": " + why + " (the screen: " + life.name + "-failed.png)";
    // Taken after a failed beginLife or a failed part, under the file name the failure text
    // already cites.
    if (!r.failed.empty()) s.stage().shot(std::string(life.name) + "-failed.png");
    // Runs even after a failure, so the program is closed and its logs copied before the next
    // life.
    s.endLife();
  }
  r.notes = s.notes();
  r.load = livebench::loadAverages();
  return r;
}

}  // namespace

int runLife(int argc, char** argv) {
  Options o;
  o.program = CAMVIEWER_PROGRAM_PATH;
  const std::string wrong = parseOptions(argc, argv, &o);
  if (!wrong.empty()) {
    // A wrong argument gives exit code 2, set apart from a run that did not finish (1).
    std::fprintf(stderr, "dead_cameras_bench --life: %s\n%s", wrong.c_str(), usage());
    return 2;
  }
  if (o.out.empty()) {
    // mkdtemp replaces the XXXXXX in place; when it fails there is nowhere to write, so the bench
    // ends with 1.
    char scratch[] = "/tmp/dead_cameras_life_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    o.out = scratch;
  }
  const double began = livebench::nowMs();
  std::printf("dead_cameras_bench --life: %s, out %s\n", o.program.c_str(), o.out.c_str());
  std::printf("a life of the program per part; found, click and blink begin once the list is %d s old (the "
              "blink: paused %d s; the click %d ms after the start); RSS every %d s for %d s; %d cycles, each "
              "sign-out and the close %d s after the list; bound %d s\n",
              o.turnsAfter, o.blinkSeconds, o.clickAfterMs, o.rssEvery, o.retrySeconds, o.cycles,
              o.signedInSeconds, o.bound);
  printHeader(o);
  const bool allDone = livebench::runPerCount<LifeRun>(
      o.dead, [&](int index, int dead) { return runOnce(o, index, dead); },
      [&](const LifeRun& r) { printRun(o, r); }, [&](const LifeRun& r) { return summary(o, r); });
  std::printf("the whole run took %.0f s\n", (livebench::nowMs() - began) / 1000);
  std::fflush(stdout);
  // 0 only when runPerCount reports that every count finished.
  return allDone ? 0 : 1;
}

}  // namespace lifebench
