/*
 * Keeps one camera's connection history from its status reports: rank gives Now when watched, Back
 * within kBackForMs of losing a link, otherwise Retry after a failure or Soon; againNow decides an
 * immediate retry.
 */
#include "device/connect_history.h"

#include "Tessan.h"

namespace {

bool failure(int state) {
  switch (state) {
    case E_CONN_STATUS_WRONG_TOKEN:
    case E_CONN_STATUS_3:
    case E_CONN_STATUS_OFFLINE:
    case E_CONN_STATUS_CONNECT_FAILED:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ConnectHistory::report(int state, int64_t nowMs) {
  if (state == E_CONN_STATUS_ONLINE) {
    online_ = seenOnline_ = true;
    failed_ = false;
    return;
  }
  if (state == E_CONN_STATUS_CONNECTING) {
    attemptMs_ = nowMs;
    return;
  }
  // Any other state ends an online link; only the first such report stamps the loss time.
  if (online_) {
    online_ = false;
    lostMs_ = nowMs;
  }
  // failed_ stays set until an online report clears it.
  if (failure(state)) failed_ = true;
}

ConnectTurns::Rank ConnectHistory::rank(bool watched, int64_t nowMs) const {
  if (watched) return ConnectTurns::Rank::Now;
  if (seenOnline_ && !online_ && nowMs - lostMs_ < kBackForMs) return ConnectTurns::Rank::Back;
  return failed_ ? ConnectTurns::Rank::Retry : ConnectTurns::Rank::Soon;
}

bool ConnectHistory::againNow(int state, bool watched, int64_t nowMs) const {
  // An attempt that could not link, or a link lost; not a refused token,
  // which keeps its link.
  const bool ended = state == E_CONN_STATUS_OFFLINE || state == E_CONN_STATUS_CONNECT_FAILED ||
                     state == E_CONN_STATUS_DISCONNECTED;
  // Only a watched or recently lost camera retries at once, and never sooner than kAgainAfterMs
  // after the last connecting report.
  return ended && rank(watched, nowMs) <= ConnectTurns::Rank::Back && nowMs - attemptMs_ >= kAgainAfterMs;
}
