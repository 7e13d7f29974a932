// The hand-over between the decode thread and a display that sleeps while
// it has no picture to show. The display looks at its queue, finds nothing
// and goes to sleep; the decode thread queues a picture and wakes a display
// that sleeps, once per sleep (none per picture while it is awake). A
// picture queued between the display's look and its sleep finds the display
// still awake and wakes nobody: so the display, having gone to sleep, looks
// once more, and whichever of the two takes the sleep back wakes it.
//
// Thread-free except for its one atomic flag: the display calls sleep() and
// awake() (GUI thread), the decode thread handedOver().
#pragma once

#include <atomic>
#include <functional>

class DisplayWake {
 public:
  // The display found no picture and sleeps; true when it must look again
  // at once (a picture came meanwhile and nobody woke it).
  bool sleep(const std::function<bool()>& pictureWaiting);
  // A picture was queued; true when the display sleeps and must be woken
  // (the sleep is taken back: the next picture wakes nobody).
  bool handedOver() { return idle_.exchange(false); }
  // The display runs (started, or woken by a tick of its own).
  void awake() { idle_.store(false); }

 private:
  std::atomic<bool> idle_{false};
};
