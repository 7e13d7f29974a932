/*
 * Keeps a deque of waiting cameras ordered by rank and a map of running turns keyed by camera id,
 * with at most atOnce_ turns taken by take(). ask() inserts a camera or raises it in the queue;
 * take() moves the head into running_ with its start time; ended(), remove(), expire() and clear()
 * take turns out. preempt() picks a lower running turn to break for a waiting Now or Back camera
 * and marks it breaking.
 */
#include "device/connect_turns.h"

#include <algorithm>

namespace {

// Now and Back are the two lowest enum values, so <= Back selects just them.
bool mayPreempt(ConnectTurns::Rank r) { return r <= ConnectTurns::Rank::Back; }

}  // namespace

bool ConnectTurns::queued(const std::string& id) const {
  return std::any_of(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.id == id; });
}

int ConnectTurns::queuePosition(const std::string& id) const {
  const auto at = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.id == id; });
  return at == queue_.end() ? -1 : int(at - queue_.begin());
}

bool ConnectTurns::ask(const std::string& id, Rank rank) {
  if (running(id)) return false;
  const auto at = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.id == id; });
  const bool fresh = at == queue_.end();
  if (!fresh) {
    // An ask at the same or a lower rank keeps the camera's place.
    if (rank >= at->rank) return false;
    queue_.erase(at);  // raised: it moves to the end of its new rank
  }
  // The new entry goes before the first of a higher rank value, so it is last in its own rank:
  // asking d at Soon in [Now a, Soon b, Retry c] gives [Now a, Soon b, Soon d, Retry c].
  const auto behind =
      std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.rank > rank; });
  queue_.insert(behind, Waiting{id, rank});
  return fresh;
}

std::optional<std::string> ConnectTurns::take(int64_t nowMs) {
  if (queue_.empty() || int(running_.size()) >= atOnce_) return std::nullopt;
  Waiting next = std::move(queue_.front());
  queue_.pop_front();
  running_[next.id] = Turn{nowMs, next.rank, false};
  return std::move(next.id);
}

std::optional<std::string> ConnectTurns::preempt() {
  if (queue_.empty() || !mayPreempt(queue_.front().rank) || int(running_.size()) < atOnce_) return std::nullopt;
  // Only as many turns are broken as there are Now or Back cameras waiting: with two waiting and
  // one turn already breaking, one more may be named.
  const long waiting = std::count_if(queue_.begin(), queue_.end(), [](const Waiting& w) { return mayPreempt(w.rank); });
  const long breaking =
      std::count_if(running_.begin(), running_.end(), [](const auto& r) { return r.second.breaking; });
  if (breaking >= waiting) return std::nullopt;
  const Rank head = queue_.front().rank;
  auto victim = running_.end();
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    const Turn& t = it->second;
    // Victims are Soon or Retry turns not yet breaking; the highest rank value wins (Retry before
    // Soon), then the smallest sinceMs.
    if (t.breaking || mayPreempt(t.rank) || t.rank <= head) continue;
    if (victim == running_.end() || t.rank > victim->second.rank ||
        (t.rank == victim->second.rank && t.sinceMs < victim->second.sinceMs))
      victim = it;
  }
  if (victim == running_.end()) return std::nullopt;
  victim->second.breaking = true;
  return victim->first;
}

void ConnectTurns::ended(const std::string& id) { running_.erase(id); }

void ConnectTurns::remove(const std::string& id) {
  running_.erase(id);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.id == id; }),
               queue_.end());
}

std::vector<std::string> ConnectTurns::clear() {
  std::vector<std::string> were;
  for (const auto& r : running_) were.push_back(r.first);
  running_.clear();
  queue_.clear();
  return were;
}

std::vector<std::string> ConnectTurns::expire(int64_t nowMs) {
  std::vector<std::string> ended;
  for (auto it = running_.begin(); it != running_.end();) {
    // A turn begun at 1000 ends at any nowMs of 41000 or more.
    if (nowMs - it->second.sinceMs >= kAttemptBoundMs) {
      ended.push_back(it->first);
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

std::optional<int64_t> ConnectTurns::nextExpiry() const {
  if (running_.empty()) return std::nullopt;
  int64_t oldest = running_.begin()->second.sinceMs;
  for (const auto& r : running_) oldest = std::min(oldest, r.second.sinceMs);
  return oldest + kAttemptBoundMs;
}
