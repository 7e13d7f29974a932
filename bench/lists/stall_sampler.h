// What the GUI thread does while it keeps its event loop waiting: a watcher
// thread notes the GUI thread's heartbeat (beat(), called by a 5 ms timer
// on the GUI thread); whenever the last beat is more than `thresholdMs`
// old, it samples the GUI thread's stack every `periodMs` by a signal whose
// handler stores backtrace() into a preallocated slot (nothing allocated,
// nothing locked in the handler). A stall ends at the next beat.
//
// Each stall also notes the CPU time the GUI thread used in it: a long
// stall with little CPU time is a thread that waited (for a CPU on a loaded
// machine, a lock, the disk), not one that worked. A sample the thread does
// not answer (it is not scheduled, or waits in the kernel where no signal
// reaches it) is noted with the thread's scheduler state and kernel wait
// channel from /proc instead, and when it is runnable, with the process's
// runnable threads by name.
//
// report() names the addresses afterwards (stack_names.h) and prints the
// functions seen most in stall samples, inclusive (each function once per
// sample) and innermost, the same for the program's own functions (those
// in the executable, which links the program's classes), the longest
// stalls with the frames seen most in their samples, less the event loop's
// skeleton (frames in nearly every sample), and the longest stall sample by
// sample.
//
// Threads: beat() on the GUI thread, start()/stop()/report() on the GUI
// thread too (start() names the calling thread as the one sampled); the
// watcher thread only reads the heartbeat and signals. The watcher's loop
// is bounded in time (kMaxWatchSeconds) and the samples in count.
#pragma once

#include <pthread.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

class StallSampler {
 public:
  static constexpr int kMaxFrames = 48;
  static constexpr int kMaxSamples = 20000;
  static constexpr int kMaxWatchSeconds = 600;

  StallSampler(int thresholdMs = 20, int periodMs = 2);
  ~StallSampler();

  // Starts watching the calling thread (its first beat is now).
  bool start();
  // Stops the watcher (waits for it); samples stay for report().
  void stop();
  // The calling (watched) thread is free: the current stall, if any, ends.
  void beat();

  // Milliseconds on the sampler's clock (since start()).
  int64_t nowMs() const;
  // `zeroMs` (on the sampler's clock) is where stall times are counted from.
  void report(FILE* out, int64_t zeroMs, int topFunctions = 25, int topStalls = 8) const;

 private:
  struct Sample {
    int stall = -1;  // index into stalls_
    int frames = 0;
    void* pc[kMaxFrames];
  };
  struct Stall {
    int64_t beatNs = 0;              // the last beat before it
    int64_t startMs = 0, endMs = 0;  // last beat before, first beat after
    int64_t cpuStartNs = 0, cpuNs = 0;  // the watched thread's CPU time in it (from when it was seen)
    int firstSample = 0, samples = 0;
    // Samples the thread did not answer within 50 ms (it did not run, or
    // sat in the kernel where no signal reaches it), by its scheduler state
    // and kernel wait channel then ("S do_sys_poll", "D folio_wait_bit" ...).
    std::map<std::string, int> unanswered;
  };

  void watch();
  bool sampleOnce(int stall);
  static void onSignal(int);

  const int thresholdMs_, periodMs_;
  int64_t watchedCpuNs() const;

  std::string watchedState() const;
  std::string runnableThreads() const;

  pthread_t watched_{};
  pid_t watchedTid_ = 0;
  clockid_t watchedCpu_{};
  int64_t originNs_ = 0;
  std::atomic<int64_t> lastBeatNs_{0};
  std::atomic<bool> running_{false};
  std::thread watcher_;
  std::vector<Sample> samples_;
  int used_ = 0;  // samples taken (watcher thread; read after stop())
  std::vector<Stall> stalls_;  // watcher thread; read after stop()
};
