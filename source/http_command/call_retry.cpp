/*
 * Pairs a RetryPolicy with a single-shot timer. failed() asks the policy for a delay and starts
 * the timer. When the timer fires, the policy confirms the wait before the resend callback runs.
 * succeeded, cancel and reset pass on to the policy, and the last two also stop the timer.
 */
#include "http_command/call_retry.h"

#include <utility>

#include "util_class/steady_ms.h"

CallRetry::CallRetry(int giveUpAfter, std::function<void()> resend, QObject* parent)
    : QObject(parent), policy_([] { return qint64(steadyMs()); }, giveUpAfter), resend_(std::move(resend)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &CallRetry::fire);
}

bool CallRetry::failed() {
  if (policy_.isPending()) {
    // Only one resend per call: a second failure report for the same wait
    // (a duplicate reply) changes nothing.
    return true;
  }
  const qint64 delay = policy_.onFailure();
  // False means no resend: either the policy gives up or it refuses the wait, and the timer stays
  // off in both cases.
  if (delay == RetryPolicy::kGiveUp) return false;
  if (!policy_.schedule(delay)) return false;
  lastDelay_ = delay;
  timer_.start(static_cast<int>(delay));
  return true;
}

void CallRetry::succeeded() { policy_.onSuccess(); }

void CallRetry::cancel() {
  timer_.stop();
  policy_.cancel();
}

void CallRetry::reset() {
  timer_.stop();
  policy_.reset();
}

void CallRetry::fire() {
  if (policy_.fire() && resend_) resend_();
}
