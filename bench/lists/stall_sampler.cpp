/*
 * Samples the stack of one thread (the GUI thread in list_bench) while it fails to tick, using a
 * second thread as the watcher. The watched thread calls start() on itself and then beat() on each
 * tick of its event loop. The watcher wakes every periodMs_ and, once the last beat is older than
 * thresholdMs_, opens a Stall and signals the watched thread, whose handler writes a backtrace
 * into the sample slot published through slotFrames and answers through slotCount. A Stall closes
 * at the next beat the watcher sees. After stop() joins the watcher, report() names the stored
 * addresses with StackNames and prints the rankings.
 */
#include "stall_sampler.h"

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "stack_names.h"

namespace {

// The signal the watcher sends the GUI thread (not used by Qt or glibc).
int samplingSignal() { return SIGRTMIN + 7; }

// Every time in this file comes from this clock, so beats, stall bounds and nowMs() can be
// compared with each other.
int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The slot the handler fills, and whether it has.
std::atomic<void**> slotFrames{nullptr};
// -1 means the handler has not answered yet. The handler stores the frame count with release, so
// the watcher's acquire load also sees the frames it wrote.
std::atomic<int> slotCount{-1};

}  // namespace

// A period of 0 or less becomes 1 ms, so the watcher still sleeps between checks.
StallSampler::StallSampler(int thresholdMs, int periodMs)
    : thresholdMs_(thresholdMs), periodMs_(std::max(1, periodMs)) {}

// The watcher thread uses this object, so it is joined before the members go away.
StallSampler::~StallSampler() { stop(); }

// Runs on the watched thread. A null slot means no request, or one the watcher gave up on, so
// nothing is written. The slot is cleared before the count is published, so a later exchange in
// sampleOnce() finds null and knows the handler has taken it.
void StallSampler::onSignal(int) {
  void** frames = slotFrames.load(std::memory_order_acquire);
  if (!frames) return;
  const int n = backtrace(frames, kMaxFrames);
  slotFrames.store(nullptr, std::memory_order_relaxed);
  slotCount.store(n, std::memory_order_release);
}

// Must run on the thread to be watched: its pthread, kernel tid and CPU clock are taken here. The
// sample buffer is allocated in full up front, so the handler only writes into existing memory.
bool StallSampler::start() {
  if (running_) return false;
  samples_.assign(kMaxSamples, Sample{});
  stalls_.clear();
  stalls_.reserve(4096);
  used_ = 0;
  // backtrace() loads its unwinder on first use: not in the handler.
  void* warm[4];
  backtrace(warm, 4);
  struct sigaction sa {};
  sa.sa_handler = &StallSampler::onSignal;
  // System calls the watched thread is blocked in (such as its event loop's wait) resume after the
  // handler instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  if (sigaction(samplingSignal(), &sa, nullptr) != 0) return false;
  watched_ = pthread_self();
  watchedTid_ = gettid();
  // The thread's CPU clock lets report() show how much of a stall the thread actually ran.
  if (pthread_getcpuclockid(watched_, &watchedCpu_) != 0) return false;
  originNs_ = monotonicNs();
  // Without this, the first check would measure the gap from time zero and open a false stall at
  // once.
  lastBeatNs_ = originNs_;
  // Set before the thread exists, so the watch loop does not find it false and exit on its first
  // test.
  running_ = true;
  watcher_ = std::thread([this] { watch(); });
  return true;
}

// The watcher notices within one period. A second call, or a call without start(), only finds
// nothing joinable.
void StallSampler::stop() {
  running_ = false;
  if (watcher_.joinable()) watcher_.join();
}

// Only the timestamp matters, so a relaxed store is enough.
void StallSampler::beat() { lastBeatNs_.store(monotonicNs(), std::memory_order_relaxed); }

int64_t StallSampler::watchedCpuNs() const {
  timespec ts{};
  clock_gettime(watchedCpu_, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Used only for samples the thread did not answer. It yields the state letter, then the kernel
// wait channel when there is one (e.g. "S " plus its name), or for "R" the runnable threads.
std::string StallSampler::watchedState() const {
  const std::string task = "/proc/self/task/" + std::to_string(watchedTid_);
  std::string state = "?", wchan;
  if (FILE* f = std::fopen((task + "/stat").c_str(), "r")) {
    char line[1024];
    if (std::fgets(line, sizeof line, f)) {
      // "tid (name) S ...": the state follows the name's closing parenthesis.
      const char* close = std::strrchr(line, ')');
      if (close && close[1] == ' ' && close[2]) state = std::string(1, close[2]);
    }
    std::fclose(f);
  }
  if (FILE* f = std::fopen((task + "/wchan").c_str(), "r")) {
    char name[256] = {0};
    if (std::fgets(name, sizeof name, f)) wchan = name;
    std::fclose(f);
  }
  std::string out = wchan.empty() || wchan == "0" ? state : state + " " + wchan;
  // Runnable but not answering means it waits for a CPU, so the threads ahead of it are listed.
  if (state == "R") out += " (" + runnableThreads() + ")";
  return out;
}

// The process's threads that are runnable now, by name: who the watched
// thread waits behind when it is runnable but does not run.
std::string StallSampler::runnableThreads() const {
  std::map<std::string, int> byName;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(tasks)) {
      if (e->d_name[0] == '.') continue;
      FILE* f = std::fopen((std::string("/proc/self/task/") + e->d_name + "/stat").c_str(), "r");
      if (!f) continue;
      char line[1024];
      if (std::fgets(line, sizeof line, f)) {
        const char* open = std::strchr(line, '(');
        const char* close = std::strrchr(line, ')');
        // Counts only tasks whose state letter, two characters after the last ')', is R.
        if (open && close && close > open && close[1] == ' ' && close[2] == 'R')
          ++byName[std::string(open + 1, size_t(close - open - 1))];
      }
      std::fclose(f);
    }
    ::closedir(tasks);
  }
  std::string out = "runnable:";
  // byName is a map, so the names come out in name order, e.g. "runnable: a 2 b 1".
  for (const auto& [name, n] : byName) out += " " + name + " " + std::to_string(n);
  return out;
}

// Measured from originNs_, which start() sets. main records this at ready so report() can show
// stall times relative to it.
int64_t StallSampler::nowMs() const { return (monotonicNs() - originNs_) / 1000000; }

// Returns false when the buffer is full, the signal cannot be sent, or the thread did not answer
// in 50 ms.
bool StallSampler::sampleOnce(int stall) {
  if (used_ >= kMaxSamples) return false;
  Sample& s = samples_[used_];
  slotCount.store(-1, std::memory_order_relaxed);
  // Publishing the slot is what allows the handler to write. The count was reset first, so a stale
  // count cannot be mistaken for an answer.
  slotFrames.store(s.pc, std::memory_order_release);
  if (pthread_kill(watched_, samplingSignal()) != 0) return false;
  // The handler answers within microseconds; a thread that does not (it
  // blocks the signal) is given up on for this sample.
  const int64_t giveUp = monotonicNs() + 50 * 1000000LL;
  int n = -1;
  // Polls every 50 µs, for 50 ms at most.
  while ((n = slotCount.load(std::memory_order_acquire)) < 0 && monotonicNs() < giveUp) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  if (n < 0) {
    // Too late: the handler must not write into this slot any more.
    if (slotFrames.exchange(nullptr) != nullptr) {
      // used_ does not move, so the slot is reused and each stall's samples stay contiguous.
      ++stalls_[stall].unanswered[watchedState()];
      return false;
    }
    while ((n = slotCount.load(std::memory_order_acquire)) < 0) std::this_thread::yield();
  }
  // Only the one open stall takes samples, and used_ only grows here, so a stall's samples are
  // exactly firstSample to firstSample + samples.
  s.frames = n;
  s.stall = stall;
  ++used_;
  ++stalls_[stall].samples;
  return true;
}

void StallSampler::watch() {
  const int64_t endNs = monotonicNs() + int64_t(kMaxWatchSeconds) * 1000000000;
  int open = -1;  // the stall being sampled
  while (running_ && monotonicNs() < endNs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs_));
    const int64_t beat = lastBeatNs_.load(std::memory_order_relaxed);
    const int64_t now = monotonicNs();
    // A changed beat ends the stall at that beat's time. A stall therefore spans from the last
    // beat before it to the first beat after it. Its CPU time is read up to one period late.
    if (open >= 0 && stalls_[open].beatNs != beat) {
      stalls_[open].endMs = (beat - originNs_) / 1000000;
      stalls_[open].cpuNs = watchedCpuNs() - stalls_[open].cpuStartNs;
      open = -1;
    }
    // Example: threshold 20 ms, period 2 ms, last beat at 0. A check at 22 ms finds 22 > 20 and
    // opens a stall whose start is the beat at 0, not the moment it was detected.
    if (now - beat <= int64_t(thresholdMs_) * 1000000) continue;
    if (open < 0) {
      Stall st;
      st.beatNs = beat;
      st.startMs = (beat - originNs_) / 1000000;
      st.firstSample = used_;
      // CPU is counted from detection, not from the beat, hence "after the first N ms" in the
      // report.
      st.cpuStartNs = watchedCpuNs();
      stalls_.push_back(st);
      open = int(stalls_.size()) - 1;
    }
    sampleOnce(open);
  }
  // A stall still open when watching ends is closed at the present time.
  if (open >= 0) {
    stalls_[open].endMs = nowMs();
    stalls_[open].cpuNs = watchedCpuNs() - stalls_[open].cpuStartNs;
  }
}

// Reads samples_ and stalls_ without locking: main calls this only after stop() has joined the
// watcher.
void StallSampler::report(FILE* out, int64_t zeroMs, int topFunctions, int topStalls) const {
  if (used_ == 0) {
    std::fprintf(out, "stalls: no stall over %d ms was sampled\n", thresholdMs_);
    return;
  }
  // Symbolize each distinct address once.
  std::set<void*> pcs;
  for (int i = 0; i < used_; ++i) pcs.insert(samples_[i].pc, samples_[i].pc + samples_[i].frames);
  const StackNames stack(pcs);
  auto name = [&](void* pc) -> const std::string& { return stack.name(pc); };
  auto own = [&](void* pc) { return stack.own(pc); };
  // Frames 0-1 are the handler and the signal trampoline.
  auto functionsOf = [&](const Sample& s, std::vector<std::string>* innermostFirst) {
    for (int f = 2; f < s.frames; ++f) innermostFirst->push_back(name(s.pc[f]));
  };
  std::map<std::string, int> inclusive, innermost, ownInclusive, ownInnermost;
  for (int i = 0; i < used_; ++i) {
    std::vector<std::string> fs;
    functionsOf(samples_[i], &fs);
    if (!fs.empty()) ++innermost[fs.front()];
    // The set counts a function once per sample, so recursion does not push it past 100%.
    for (const std::string& f : std::set<std::string>(fs.begin(), fs.end())) ++inclusive[f];
    std::set<std::string> mine;
    bool innermostMine = true;
    for (int f = 2; f < samples_[i].frames; ++f) {
      if (!own(samples_[i].pc[f])) continue;
      if (innermostMine) ++ownInnermost[name(samples_[i].pc[f])];
      innermostMine = false;
      mine.insert(name(samples_[i].pc[f]));
    }
    for (const std::string& f : mine) ++ownInclusive[f];
  }
  auto ranked = [](const std::map<std::string, int>& counts) {
    std::vector<std::pair<int, std::string>> r;
    for (auto& kv : counts) r.emplace_back(kv.second, kv.first);
    // Only counts are compared, and std::sort is not stable, so the order among equal counts is
    // not fixed.
    std::sort(r.begin(), r.end(), [](auto& a, auto& b) { return a.first > b.first; });
    return r;
  };
  int64_t stalled = 0;
  for (const Stall& s : stalls_) stalled += s.endMs - s.startMs;
  std::fprintf(out, "stalls: %zu stalls over %d ms (%lld ms between beats in all), %d samples every %d ms\n",
               stalls_.size(), thresholdMs_, static_cast<long long>(stalled), used_, periodMs_);
  // The event loop's skeleton: frames in nearly every sample say nothing.
  std::set<std::string> skeleton;
  for (auto& kv : inclusive) {
    // Example: with 200 samples, a frame seen in 180 or more (1800 >= 1800) is skeleton and is
    // left out of every list.
    if (kv.second * 10 >= used_ * 9) skeleton.insert(kv.first);
  }
  std::fprintf(out, "stalls: functions seen most in stall samples (inclusive; %zu skeleton frames left out)\n",
               skeleton.size());
  int shown = 0;
  for (auto& [n, f] : ranked(inclusive)) {
    if (skeleton.count(f)) continue;
    if (shown++ >= topFunctions) break;
    std::fprintf(out, "  %5.1f%% %5d  %s\n", 100.0 * n / used_, n, shortened(f).c_str());
  }
  auto list = [&](const char* title, const std::map<std::string, int>& counts, int top) {
    std::fprintf(out, "stalls: %s\n", title);
    int k = 0;
    for (auto& [n, f] : ranked(counts)) {
      if (skeleton.count(f)) continue;
      if (k++ >= top) break;
      std::fprintf(out, "  %5.1f%% %5d  %s\n", 100.0 * n / used_, n, shortened(f).c_str());
    }
  };
  list("innermost frames seen most", innermost, 12);
  list("the program's own functions seen most (inclusive)", ownInclusive, topFunctions);
  list("the program's own innermost functions seen most", ownInnermost, 12);
  std::vector<const Stall*> longest;
  for (const Stall& s : stalls_) longest.push_back(&s);
  std::sort(longest.begin(), longest.end(),
            [](const Stall* a, const Stall* b) { return a->endMs - a->startMs > b->endMs - b->startMs; });
  // Only the topStalls longest stalls are kept; both the summary and the sample-by-sample part
  // below use them.
  if (int(longest.size()) > topStalls) longest.resize(topStalls);
  std::fprintf(out, "stalls: the longest, at ms from ready, with the frames seen most in their samples\n");
  for (const Stall* s : longest) {
    std::fprintf(out, "  %lld ms at %+lld ms (%d samples; the GUI thread ran %lld ms of it after the first %d)\n",
                 static_cast<long long>(s->endMs - s->startMs), static_cast<long long>(s->startMs - zeroMs),
                 s->samples, static_cast<long long>(s->cpuNs / 1000000), thresholdMs_);
    if (!s->unanswered.empty()) {
      std::string states;
      for (const auto& [state, n] : s->unanswered) states += (states.empty() ? "" : ", ") + state + " x" + std::to_string(n);
      std::fprintf(out, "      unanswered samples, by the thread's state then: %s\n", states.c_str());
    }
    std::map<std::string, int> counts;
    for (int i = s->firstSample; i < s->firstSample + s->samples; ++i) {
      std::vector<std::string> fs;
      functionsOf(samples_[i], &fs);
      for (const std::string& f : std::set<std::string>(fs.begin(), fs.end())) {
        if (!skeleton.count(f)) ++counts[f];
      }
    }
    int k = 0;
    for (auto& [n, f] : ranked(counts)) {
      if (k++ >= 8) break;
      std::fprintf(out, "      %3d  %s\n", n, shortened(f, 130).c_str());
    }
  }
  // The longest stall sample by sample: where in the program each was.
  if (!longest.empty()) {
    const Stall* s = longest.front();
    std::fprintf(out, "stalls: the longest, sample by sample (the program's innermost frames first)\n");
    std::string last;
    int repeats = 0;
    auto flush = [&] {
      if (repeats) std::fprintf(out, "  %2dx %s\n", repeats, last.c_str());
    };
    for (int i = s->firstSample; i < s->firstSample + s->samples; ++i) {
      const Sample& sample = samples_[i];
      std::string line;
      int k = 0;
      // Frames 2 to 5 are always shown; beyond them only the executable's own frames are, 10 names
      // at most.
      for (int f = 2; f < sample.frames && k < 10; ++f) {
        // The innermost four frames whatever they are, then the program's.
        if (f >= 6 && !own(sample.pc[f])) continue;
        line += (k++ ? " < " : "") + bareName(name(sample.pc[f]));
      }
      // Consecutive identical lines collapse into one with a count, e.g. five in a row print as
      // "5x ...".
      if (line == last) {
        ++repeats;
        continue;
      }
      flush();
      last = line;
      repeats = 1;
    }
    // The last run has no differing line after it to print it.
    flush();
  }
}
