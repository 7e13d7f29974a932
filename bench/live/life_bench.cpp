#include "life_bench.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "bench_measures.h"
#include "life_parts.h"
#include "runs_per_count.h"

namespace fs = std::filesystem;

namespace lifebench {

namespace {

// The cameras the found and click parts start are unreachable from before
// the sign-in: the program never saw them Online.
bool killBeforeSignIn(const Options& o, LifeSession& s, std::string* why) {
  const struct {
    Part part;
    const char* camera;
  } down[] = {{kFound, kFoundCamera}, {kClick, kClickedCamera}};
  for (const auto& d : down)
    if (o.has(d.part) && s.killCamera(d.camera, why) < 0) return false;
  return true;
}

void runParts(const Options& o, LifeSession& s, LifeRun* r) {
  if (o.has(kRss)) measureRss(s, &r->rss);
  for (const std::string& id : s.waitOnline(s.listedLine()))
    s.note(id + " was not Online within " + std::to_string(o.bound) + " s of the list");
  if (o.has(kFound)) measureFound(s, &r->found);
  if (o.has(kClick)) measureClick(s, &r->click);
  if (o.has(kBlink)) {
    measureBlink(s, kIdleCamera, false, &r->idle);
    measureBlink(s, kPlayedCamera, true, &r->played);
  }
  if (o.has(kCycles)) measureCycles(s, &r->cycles);
  if (o.has(kExit)) measureExit(s, &r->exit, &r->exitStatus);
}

// Keeps the program's logs in the run's folder.
void keepLogs(LifeSession& s) {
  for (const char* name : {"/debug.old.txt", "/debug.txt"})
    if (fs::exists(s.stage().dataDir() + name)) s.stage().keepFile(s.stage().dataDir() + name);
}

LifeRun runOnce(const Options& o, int index, int dead) {
  LifeRun r;
  r.dead = dead;
  LifeSession s(o, o.out + "/" + std::to_string(index) + "-dead-" + std::to_string(dead));
  std::string why;
  double clicked = -1;
  if (!s.start(dead, &why) || !killBeforeSignIn(o, s, &why)) {
    r.failed = why;
  } else if (const double listed = s.signIn(&clicked, &why); listed < 0) {
    r.failed = why + " (the screen: failed.png)";
    s.stage().shot("failed.png");
  } else {
    r.signIn.measure(clicked, listed);
    runParts(o, s, &r);
    s.close();
  }
  if (s.program() > 0) keepLogs(s);
  r.notes = s.notes();
  return r;
}

}  // namespace

int runLife(int argc, char** argv) {
  Options o;
  o.program = CAMVIEWER_PROGRAM_PATH;
  const std::string wrong = parseOptions(argc, argv, &o);
  if (!wrong.empty()) {
    std::fprintf(stderr, "dead_cameras_bench --life: %s\n%s", wrong.c_str(), usage());
    return 2;
  }
  if (o.out.empty()) {
    char scratch[] = "/tmp/dead_cameras_life_XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    o.out = scratch;
  }
  const double began = livebench::nowMs();
  std::printf("dead_cameras_bench --life: %s, out %s\n", o.program.c_str(), o.out.c_str());
  std::printf("blink: paused %d s; found and click: started once the list is %d s old, the click %d ms after; "
              "RSS every %d s for %d s; %d cycles, %d s signed in before each sign-out; bound %d s\n",
              o.blinkSeconds, o.turnsAfter, o.clickAfterMs, o.rssEvery, o.retrySeconds, o.cycles, o.signedInSeconds,
              o.bound);
  printHeader(o);
  const bool allDone = livebench::runPerCount<LifeRun>(
      o.dead, [&](int index, int dead) { return runOnce(o, index, dead); },
      [&](const LifeRun& r) { printRun(o, r); }, [&](const LifeRun& r) { return summary(o, r); });
  std::printf("the whole run took %.0f s\n", (livebench::nowMs() - began) / 1000);
  std::fflush(stdout);
  return allDone ? 0 : 1;
}

}  // namespace lifebench
