// The parts about the program's session: its memory while it retries, the
// sign-out and sign-in cycles, the end.
#include <chrono>
#include <thread>

#include "bench_measures.h"
#include "life_parts.h"
#include "program_log_lines.h"
#include "program_screen.h"

namespace lifebench {

using livebench::nowMs;
using livebench::sleepUntil;
using livebench::ProgramLog;

namespace {

constexpr int kSignedOutSettleMs = 3000;

// The P2P_connect lines in [from, to) of the log, by kind.
void countConnectLines(const ProgramLog& log, size_t from, size_t to, CycleFigures* f) {
  f->connectLines = f->results = f->timers = 0;
  for (size_t i = from; i < std::min(to, log.size()); ++i) {
    const livebench::ConnectLine kind = livebench::connectLineKind(log.line(i));
    f->connectLines += kind != livebench::ConnectLine::None;
    f->results += kind == livebench::ConnectLine::Result;
    f->timers += kind == livebench::ConnectLine::Timer;
  }
}

// Once the running cameras are Online and the list is --signed-in-seconds
// old, the played camera plays; `what` is noted when it does not.
void readyToLeave(LifeSession& s, const std::string& what) {
  for (const std::string& id : s.waitOnline(s.listedLine())) s.note(what + ": " + id + " not Online within the bound");
  sleepUntil(s.listedAt() + s.options().signedInSeconds * 1000.0);
  std::string why;
  if (!s.ensurePlaying(kPlayedCamera, &why)) s.note(what + ": no play: " + why);
}

// Signs out from the user menu and measures the way to the sign-in
// dialog; false when the dialog did not come (the cycles cannot go on).
bool signOut(LifeSession& s, CycleFigures* f) {
  std::string why;
  const size_t from = s.log().poll();
  testsupport::XWindow menu;
  journey::ProgramScreen& screen = s.journey().screen();
  testsupport::XDesktop& desk = s.stage().desk();
  const int width = journey::where::kDialogWidth, height = journey::where::kDialogHeight;
  if (!screen.openUserMenu(&menu, &why)) {
    f->note = why;
    return false;
  }
  if (desk.waitForShownSize(width, height, 0)) f->note = "a window of the sign-in dialog's size shows already";
  if (!screen.clickSignOut(menu, &why)) {
    f->note = why;
    return false;
  }
  const double click = nowMs();
  const bool shown = desk.waitForShownSize(width, height, s.boundMs());
  f->dialog.measure(click, shown ? nowMs() : -1);
  if (!shown) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(kSignedOutSettleMs));
  f->rssMb = s.rssMb();
  const size_t to = s.log().poll();
  const size_t began = s.log().find(from, livebench::signOutBegins());
  if (began < to)
    countConnectLines(s.log(), began, to, f);
  else
    f->note = "no user_singout_Handler line";
  return true;
}

// Signs in again; false when the list did not come.
bool signInAgain(LifeSession& s, CycleFigures* f) {
  std::string why;
  double clicked = -1;
  const double listed = s.signIn(&clicked, &why);
  if (listed < 0) f->note += (f->note.empty() ? "" : "; ") + why;
  f->signIn.measure(clicked, listed);
  return listed >= 0;
}

}  // namespace

void measureRss(LifeSession& s, std::vector<RssSample>* out) {
  if (s.log().waitFor(s.listedLine(), livebench::anyStateReport(), s.boundMs()) == ProgramLog::npos)
    s.note("rss: no connection report after the list; RSS measured from now");
  const double start = nowMs();
  const double end = start + s.options().retrySeconds * 1000.0;
  out->push_back({0, s.rssMb()});
  for (double at = start; at < end;) {
    at = std::min(end, at + s.options().rssEvery * 1000.0);
    sleepUntil(at);
    out->push_back({(at - start) / 1000, s.rssMb()});
  }
}

void measureCycles(LifeSession& s, std::vector<CycleFigures>* out) {
  for (int c = 0; c < s.options().cycles; ++c) {
    out->emplace_back();
    CycleFigures& f = out->back();
    readyToLeave(s, "cycle " + std::to_string(c + 1));
    if (!signOut(s, &f) || !signInAgain(s, &f)) {
      s.note("cycle " + std::to_string(c + 1) + " stopped the cycles: " + f.note);
      return;
    }
  }
}

void measureExit(LifeSession& s, Wait* out, int* status) {
  readyToLeave(s, "exit");
  std::string why;
  journey::ProgramScreen& screen = s.journey().screen();
  testsupport::XWindow question;
  if (!screen.askToClose(&question, &why) || !screen.answerClose(question, true, &why)) {
    s.note("exit: " + why);
    return;
  }
  const double yes = nowMs();
  *status = s.stage().waitProgramExit(s.boundMs());
  out->measure(yes, *status == -1 ? -1 : nowMs());
}

}  // namespace lifebench
