// Where a camera's next connect queues (device/connect_turns.h), from the
// connection reports it had since it was listed:
//
//   Now    the user watches it (a play waits for it or runs on it)
//   Back   it was Online in this signed-in period and lost that less than
//          kBackForMs ago: the attempts of its outage stay ahead of the
//          cameras that never answer, however often they fail
//   Soon   no attempt of it has failed since it was listed (or last Online)
//   Retry  its last attempt failed
//
// A camera of rank Now or Back whose attempt failed asks for the next one at
// once (not at its timer's next tick), unless the attempt began (its
// "connecting" report) less than kAgainAfterMs before: a camera that was
// there is back within seconds of being reachable again, and a link that
// fails at once cannot make it spin.
//
// Thread-free, clock passed in; the camera keeps one on the GUI thread.
#pragma once

#include <cstdint>

#include "device/connect_turns.h"

class ConnectHistory {
 public:
  static constexpr int64_t kBackForMs = 5 * 60 * 1000;
  static constexpr int64_t kAgainAfterMs = 1000;

  // A connection report (E_CONN_STATUS) at `nowMs`.
  void report(int state, int64_t nowMs);

  ConnectTurns::Rank rank(bool watched, int64_t nowMs) const;
  // Whether the report just given (`state`) should be followed by the next
  // attempt now.
  bool againNow(int state, bool watched, int64_t nowMs) const;

 private:
  bool online_ = false;
  bool seenOnline_ = false;
  bool failed_ = false;
  int64_t lostMs_ = 0;
  int64_t attemptMs_ = INT64_MIN / 2;  // the last "connecting" report
};
