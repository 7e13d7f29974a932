// Where a camera's connects queue, report by report, on a clock of the
// test's own.
#include "device/connect_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tessan.h"
#include "device/connect_turns.h"

namespace {

using Rank = ConnectTurns::Rank;
constexpr int64_t kMinute = 60 * 1000;

ConnectHistory after(const std::vector<int>& reports, int64_t at = 0) {
  ConnectHistory h;
  for (int state : reports) h.report(state, at);
  return h;
}

}  // namespace

TEST(ConnectHistory, RankFollowsTheReports) {
  const struct {
    const char* name;
    std::vector<int> reports;
    bool watched;
    int64_t askedAt;  // ms after the last report
    Rank rank;
  } cases[] = {
      {"listed, never tried", {}, false, 0, Rank::Soon},
      {"connecting only", {1}, false, 0, Rank::Soon},
      {"its first attempt failed", {1, 4}, false, 0, Rank::Retry},
      {"a refused token counts as failed", {1, 2}, false, 0, Rank::Retry},
      {"watched, whatever it did", {1, 4, 1, 5}, true, 0, Rank::Now},
      {"online then lost", {1, 10, 6}, false, 0, Rank::Back},
      {"online, lost, then its outage's attempts fail", {1, 10, 6, 1, 5, 1, 4, 1, 5}, false, 0, Rank::Back},
      {"still Back near the end of the while", {1, 10, 6, 1, 4}, false, ConnectHistory::kBackForMs - 1, Rank::Back},
      {"an outage of minutes joins the retries", {1, 10, 6, 1, 4}, false, ConnectHistory::kBackForMs, Rank::Retry},
      {"an outage of minutes without a failure", {1, 10, 6}, false, 10 * kMinute, Rank::Soon},
      {"failed, then online again", {1, 5, 1, 10}, false, 0, Rank::Soon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectHistory h = after(c.reports);
    EXPECT_EQ(h.rank(c.watched, c.askedAt), c.rank);
  }
}

// A camera that was Online, among 200 that never answer, is retried ahead
// of all of them through the failed attempts of its outage.
TEST(ConnectHistory, ACameraThatWasOnlineStaysAheadOf200RetriesThroughItsOutage) {
  ConnectTurns turns(1);
  ConnectHistory blinking;
  int64_t now = 0;
  for (int state : {1, 10}) blinking.report(state, now);
  for (int i = 0; i < 200; ++i) turns.ask("DEAD" + std::to_string(i), Rank::Retry);
  now += 1000;
  blinking.report(E_CONN_STATUS_DISCONNECTED, now);  // the power goes
  for (int attempt = 0; attempt < 10; ++attempt) {
    ASSERT_TRUE(turns.ask("BLINK", blinking.rank(false, now)));
    ASSERT_EQ(turns.take(now), std::optional<std::string>("BLINK")) << "attempt " << attempt;
    now += 12000;  // the attempt runs its whole course and fails
    blinking.report(E_CONN_STATUS_CONNECTING, now);
    blinking.report(E_CONN_STATUS_OFFLINE, now);
    turns.ended("BLINK");
    // A dead camera has its turn meanwhile and queues again.
    const std::optional<std::string> dead = turns.take(now);
    ASSERT_TRUE(dead);
    turns.ended(*dead);
    turns.ask(*dead, Rank::Retry);
  }
}

// The next attempt at once after a failure or a loss, for a watched camera
// or one that was there; never within a second of the last attempt's start
// (its "connecting" report); never for a camera of the long retries, nor
// after a refused token (its link stays).
TEST(ConnectHistory, AgainAtOnceOnlyForWatchedOrReturningCamerasAndNotWithinASecondOfAnAttempt) {
  const struct {
    const char* name;
    std::vector<int> reports;  // at the attempt's start
    int state;
    bool watched;
    int64_t sinceAttempt;
    bool again;
  } cases[] = {
      {"lost link of a camera that was online", {1, 10}, 6, false, 5000, true},
      {"failed attempt during its outage", {1, 10, 6, 1}, 5, false, 5000, true},
      {"offline during its outage", {1, 10, 6, 1}, 4, false, 5000, true},
      {"watched camera's failure", {1}, 5, true, 5000, true},
      {"failed within a second of its start", {1, 10, 6, 1}, 5, false, ConnectHistory::kAgainAfterMs - 1, false},
      {"failed a second after its start", {1, 10, 6, 1}, 5, false, ConnectHistory::kAgainAfterMs, true},
      {"a camera that never answered", {1}, 4, false, 5000, false},
      {"a refused token", {1}, 2, true, 5000, false},
      {"connecting", {1, 10, 6}, 1, true, 5000, false},
      {"online", {1}, 10, true, 5000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectHistory h;
    const int64_t began = 100000;
    for (int state : c.reports) h.report(state, began);
    h.report(c.state, began + c.sinceAttempt);
    EXPECT_EQ(h.againNow(c.state, c.watched, began + c.sinceAttempt), c.again);
  }
}

// Asking (a timer's tick) while an attempt runs starts none and changes
// nothing: only an attempt's start holds the next one back.
TEST(ConnectHistory, OnlyAnAttemptsStartHoldsTheNextOneBack) {
  ConnectHistory h;
  for (int state : {1, 10, 6}) h.report(state, 0);
  h.report(E_CONN_STATUS_CONNECTING, 1000);  // the attempt of the outage
  const int64_t failed = 6000;  // ticks of its timer came meanwhile
  h.report(E_CONN_STATUS_OFFLINE, failed);
  EXPECT_TRUE(h.againNow(E_CONN_STATUS_OFFLINE, false, failed));
}
