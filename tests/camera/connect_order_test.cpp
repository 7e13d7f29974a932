// Which camera's connect goes first when every connect turn is taken by
// cameras that keep failing, as in an account that lists many cameras that
// never answer: the camera the user clicked, a camera that was Online and
// lost its link, and the time in the authentication block of a camera that
// waited its turn. (A sign-out with a queue: tests/lists.)
#include <QDateTime>

#include <algorithm>
#include <string>
#include <thread>

#include "camera_fixture.h"
#include "camera_test_records.h"
#include "fake_tessan.h"

namespace {

class ConnectOrder : public CameraTest {
 protected:
  oneWindowDevice* listed(const QString& id) {
    oneWindowDevice* camera = addCamera(id);
    device_->devConfigList << cameratest::devConfig(id, "https://gw", "10.0.0.1");
    device_->fetchInfosList << cameratest::fetchInfos(id, "key");
    camera->setMonotonicClock([this] { return now_; });
    return camera;
  }

  // Every turn taken by an attempt of a camera whose first attempt failed
  // (no report ends them), and `waiting` more such cameras queued behind;
  // then two cameras not tried yet queue too (ahead of those).
  void fillTurnsWithRetries(int waiting) {
    const int n = ConnectRunner::kAtOnce + waiting;
    for (int i = 0; i < n; ++i) {
      const QString id = QStringLiteral("DEAD%1").arg(i, 3, 10, QLatin1Char('0'));
      dead_.push_back(listed(id));
      fake_tessan::scriptConnect(id.toStdString(), {E_CONN_STATUS_CONNECTING, E_CONN_STATUS_OFFLINE});
    }
    for (oneWindowDevice* c : dead_) c->P2P_connect_ahead_Thread_timer_Handler();
    // Each failure report ends a turn, and the next camera's attempt starts.
    ASSERT_TRUE(waitUntil([&] { return connects() >= size_t(n) && fake_tessan::flush(); }, 60000));
    deliver();  // every first attempt failed: all rank Retry now
    for (oneWindowDevice* c : dead_) fake_tessan::scriptConnect(c->deviceId.toStdString(), {});
    for (oneWindowDevice* c : dead_) c->P2P_connect_ahead_Thread_timer_Handler();
    ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", size_t(n + ConnectRunner::kAtOnce), 60000));
    ASSERT_TRUE(waitUntil([] { return oneWindowDevice::connects().waitingCount() == 0 ||
                                      oneWindowDevice::connects().runningCount() == ConnectRunner::kAtOnce; }));
    ASSERT_EQ(oneWindowDevice::connects().runningCount(), ConnectRunner::kAtOnce);
    ASSERT_EQ(oneWindowDevice::connects().waitingCount(), waiting);
    for (const char* id : {"NEW1", "NEW2"}) listed(QString::fromLatin1(id))->P2P_connect_ahead_Thread_timer_Handler();
    ASSERT_EQ(oneWindowDevice::connects().queuePosition("NEW2"), 1);
  }

  // Waits (bounded) for an APP_connect of `id` after the first `from`
  // calls; how many connects of other cameras came between (-1: none of it).
  static int othersBefore(const std::string& id, size_t from) {
    int others = -1;
    waitUntil(
        [&] {
          const auto all = fake_tessan::calls("APP_connect");
          for (size_t i = from; i < all.size(); ++i)
            if (all[i].sn == id) {
              others = int(i - from);
              return true;
            }
          return false;
        },
        60000);
    return others;
  }
  // `id` has asked and is the next to connect, or connects already.
  static bool nextOrRunning(const std::string& id) {
    const ConnectRunner& r = oneWindowDevice::connects();
    return r.running(id) || r.queuePosition(id) == 0;
  }
  static std::string lastConnected() {
    const auto all = fake_tessan::calls("APP_connect");
    return all.empty() ? std::string() : all.back().sn;
  }
  static size_t connects() { return fake_tessan::calls("APP_connect").size(); }
  // The device ids APP_disconnect was called with, in order.
  static std::vector<std::string> disconnected() {
    std::vector<std::string> ids;
    for (const fake_tessan::Call& c : fake_tessan::calls("APP_disconnect")) ids.push_back(c.sn);
    return ids;
  }

  std::vector<oneWindowDevice*> dead_;
  qint64 now_ = 1000000;
};

TEST_F(ConnectOrder, AClickedCameraConnectsNextBreakingTheOldestRetryTurn) {
  oneWindowDevice* door = listed(QStringLiteral("DOOR"));
  ASSERT_NO_FATAL_FAILURE(fillTurnsWithRetries(3));
  const size_t before = connects();
  door->avideo_start_play();  // not Online yet: the play waits for it
  ASSERT_TRUE(nextOrRunning("DOOR")) << "queued behind others";
  ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", before + 1, 60000));
  EXPECT_EQ(lastConnected(), "DOOR") << "the clicked camera waited behind the retries";
  ASSERT_EQ(disconnected().size(), 1u);
  EXPECT_EQ(disconnected()[0], "DEAD000") << "not the oldest attempt was broken";
  door->avideo_stop_play();
}

TEST_F(ConnectOrder, ACameraThatWasOnlineGoesAheadThroughItsOutage) {
  oneWindowDevice* garden = listed(QStringLiteral("GARDEN"));
  report(garden, E_CONN_STATUS_ONLINE);
  ASSERT_NO_FATAL_FAILURE(fillTurnsWithRetries(3));
  // The power goes: the link is lost, and its attempts fail for a while.
  // Each next attempt comes at once, ahead of the waiting retries (one of
  // them may take the turn its last attempt freed, before it asks again).
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    const size_t before = connects();
    now_ += 5000;
    report(garden, attempt == 0 ? E_CONN_STATUS_DISCONNECTED : E_CONN_STATUS_OFFLINE);
    ASSERT_TRUE(nextOrRunning("GARDEN")) << "not asked at once, or queued behind others";
    const int others = othersBefore("GARDEN", before);
    ASSERT_GE(others, 0) << "no attempt of it came";
    EXPECT_LE(others, 1) << "it queued behind the retries";
    report(garden, E_CONN_STATUS_CONNECTING);
  }
  // Back again: Online, and its turn is free for the others.
  report(garden, E_CONN_STATUS_ONLINE);
  EXPECT_EQ(garden->get_p2pState(), E_CONN_STATUS_ONLINE);
}

// The authentication block holds the time of the call, not of the ask: a
// camera that waited its turn does not present an old time.
TEST_F(ConnectOrder, TheAuthenticationTimeIsTheCallsNotTheAsks) {
  oneWindowDevice* late = listed(QStringLiteral("LATE"));
  ASSERT_NO_FATAL_FAILURE(fillTurnsWithRetries(0));
  const qint64 asked = QDateTime::currentSecsSinceEpoch();
  late->P2P_connect_ahead_Thread_timer_Handler();
  // The wall clock moves on two seconds while it waits.
  for (int i = 0; i < 600 && QDateTime::currentSecsSinceEpoch() < asked + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(QDateTime::currentSecsSinceEpoch(), asked + 2);
  const size_t before = connects();
  for (size_t i = 0; i < 3; ++i) report(dead_[i], E_CONN_STATUS_OFFLINE);  // turns come free: NEW1, NEW2, LATE
  ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", before + 3, 60000));
  const fake_tessan::Call c = fake_tessan::calls("APP_connect").back();
  ASSERT_EQ(c.sn, "LATE");
  ASSERT_EQ(c.auth.size(), 32u);
  const qint64 t = qint64(c.auth[16]) | qint64(c.auth[17]) << 8 | qint64(c.auth[18]) << 16 | qint64(c.auth[19]) << 24;
  EXPECT_GE(t, (asked + 2) & 0x7FFFFFFF) << "the time of the ask, not of the call";
}

}  // namespace
