// What the camera sends through the device link: every request as the
// APP_send call the fake recorded (type, payload bytes, length, frame type
// 127, no name), and the connect arguments made from the camera's cloud
// records.
#include <QCryptographicHash>
#include <QDateTime>

#include <set>
#include <thread>

#include "camera_fixture.h"
#include "camera_test_records.h"
#include "fake_tessan.h"

namespace {

using fake_tessan::Bytes;

// Builds the 16-byte pan-tilt payload: byte 0 is the command byte, byte 1 the value byte, and the
// other 14 stay zero. For example, bytes16(0x30, 1) gives {0x30, 1, 0, …, 0}.
Bytes bytes16(uint8_t b0, uint8_t b1) {
  Bytes b(16, 0);
  b[0] = b0;
  b[1] = b1;
  return b;
}

// Every test here starts with one camera, CAM1, already reported at status 10. Without that status
// the fake link would refuse the sends the tests expect.
class Requests : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    camera_ = addCamera("CAM1");
    report(camera_, 10);  // the fake link takes sends for a connected session only
  }
  // The APP_send that `send` made (exactly one).
  fake_tessan::Call sent(const std::function<int()>& send, int* result = nullptr) {
    // The count is taken before `send` runs, so the request it made can be found as the one
    // appended after it. If `send` made no call, the size check fails, and the result is whatever
    // call was recorded last.
    const size_t before = fake_tessan::calls("APP_send").size();
    const int r = send();
    if (result) *result = r;
    const auto all = fake_tessan::calls("APP_send");
    EXPECT_EQ(all.size(), before + 1);
    // An empty recording gives a default Call rather than reading back() of an empty vector.
    return all.empty() ? fake_tessan::Call{} : all.back();
  }
  // Fields that every request shares, whatever its type: it goes to CAM1, with a null name and
  // frame type 127.
  static void expectRequestFrame(const fake_tessan::Call& c) {
    EXPECT_EQ(c.sn, "CAM1");
    EXPECT_TRUE(c.nameNull);
    EXPECT_EQ(c.frameType, 127);
  }
  oneWindowDevice* camera_ = nullptr;
};

// Only 1 and 5 are carried into byte 0. The values 3, 0, -1 and 261 all become 0. The 261 case
// shows the value is not just cut to a byte, since 261 & 0xFF would be 5.
TEST_F(Requests, QualityTable) {
  const std::pair<int, uint8_t> cases[] = {{1, 1}, {5, 5}, {3, 0}, {0, 0}, {-1, 0}, {261, 0}};
  for (const auto& [quality, byte0] : cases) {
    SCOPED_TRACE(quality);
    int result = 0;
    const auto c = sent([&] { return camera_->P2P_send_change_Video_resolution_quality(quality); },
                        &result);
    expectRequestFrame(c);
    EXPECT_EQ(c.msgType, 270);
    EXPECT_EQ(c.dataLen, 4u);
    EXPECT_EQ(c.payload, (Bytes{byte0, 0, 0, 0}));
    EXPECT_EQ(result, 52);  // what the link answered
  }
}

TEST_F(Requests, PanTiltTable) {
  struct Case {
    int command;
    uint8_t byte0;
  };
  // Commands 0 to 4, 48 and 49 are carried as byte 0. The neighbours 5, 7, 47 and 50, and also -1,
  // all send 0 but are still sent.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {48, 0x30}, {49, 0x31},
                        {7, 0}, {5, 0}, {-1, 0}, {47, 0}, {50, 0}};
  for (const Case& c : cases) {
    // The value goes out as its low byte, so 257 arrives as 1, the same as value 1.
    for (int value : {0, 1, 257}) {
      SCOPED_TRACE(::testing::Message() << c.command << " " << value);
      const auto s = sent([&] { return camera_->P2P_send_pzt(c.command, value); });
      expectRequestFrame(s);
      EXPECT_EQ(s.msgType, 272);
      EXPECT_EQ(s.dataLen, 16u);
      EXPECT_EQ(s.payload, bytes16(c.byte0, uint8_t(value & 0xFF)));
    }
  }
}

// Argument 1 or 0 picks the message type: get with 1 gives 256 and with 0 gives 260, and stop with
// 1 gives 258 and with 0 gives 262. All four send a null data pointer with length 0.
TEST_F(Requests, StartAndStopRequestsCarryNoPayload) {
  struct Case {
    std::function<int()> send;
    int msgType;
  };
  const Case cases[] = {
      {[&] { return camera_->P2P_send_get_AVideoData(1); }, 256},
      {[&] { return camera_->P2P_send_get_AVideoData(0); }, 260},
      {[&] { return camera_->P2P_send_stop_AVideoData(1); }, 258},
      {[&] { return camera_->P2P_send_stop_AVideoData(0); }, 262},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgType);
    const auto s = sent(c.send);
    expectRequestFrame(s);
    EXPECT_EQ(s.msgType, c.msgType);
    EXPECT_TRUE(s.dataNull);
    EXPECT_EQ(s.dataLen, 0u);
  }
  // Arguments other than 0 or 1, here 2 and -1, return 0 and send nothing, so the count of sends
  // stays the same.
  const size_t before = fake_tessan::calls("APP_send").size();
  EXPECT_EQ(camera_->P2P_send_get_AVideoData(2), 0);
  EXPECT_EQ(camera_->P2P_send_stop_AVideoData(-1), 0);
  EXPECT_EQ(fake_tessan::calls("APP_send").size(), before);
}

TEST_F(Requests, PlayStartsOnlyOnlineAndStopAsksForBothStreamsToEnd) {
  oneWindowDevice* offline = addCamera("CAM2");
  // Status 4 is not online, so starting either kind of play does nothing: the camera does not play
  // and no send is addressed to CAM2.
  report(offline, 4);
  offline->avideo_start_play();
  offline->video_start_play();
  EXPECT_FALSE(offline->get_isPlaying());
  for (const auto& c : fake_tessan::calls("APP_send")) EXPECT_NE(c.sn, "CAM2");

  // Lists the message types of the sends made after index `from`, in order, so each step's
  // requests can be compared as a sequence.
  auto typesSince = [](size_t from) {
    std::vector<int> types;
    const auto all = fake_tessan::calls("APP_send");
    for (size_t i = from; i < all.size(); ++i) types.push_back(all[i].msgType);
    return types;
  };
  size_t mark = fake_tessan::calls("APP_send").size();
  camera_->avideo_start_play();
  EXPECT_TRUE(camera_->get_isPlaying());
  // Starting both streams sends 256 and then 260. Stopping sends 258 and then 262, in the same
  // order.
  EXPECT_EQ(typesSince(mark), (std::vector<int>{256, 260}));
  mark = fake_tessan::calls("APP_send").size();
  camera_->avideo_stop_play();
  EXPECT_FALSE(camera_->get_isPlaying());
  EXPECT_EQ(typesSince(mark), (std::vector<int>{258, 262}));

  mark = fake_tessan::calls("APP_send").size();
  camera_->video_start_play();
  camera_->video_stop_play();
  // Video-only play sends just the argument-1 pair: 256 to start and 258 to stop.
  EXPECT_EQ(typesSince(mark), (std::vector<int>{256, 258}));
}

// ---- connect ----

class Connect : public CameraTest {};

// Reads four bytes at `at` as a little-endian number, so {1, 0, 0, 0} gives 1. The callers read at
// 16, 20, 24 and 28 of the 32-byte auth block.
quint32 le32(const Bytes& b, size_t at) {
  return quint32(b[at]) | quint32(b[at + 1]) << 8 | quint32(b[at + 2]) << 16 |
         quint32(b[at + 3]) << 24;
}

// When one camera has several fetchInfos answers, the last one wins. Its key and LAN address are
// used, and the older key is not.
TEST_F(Connect, ArgumentsComeFromTheLastAnswerAndTheConfiguration) {
  oneWindowDevice* camera = addCamera("CAM1");
  const QString key = QString::fromUtf8("clé-ключ-🔑");  // 11 UTF-16 units, 18 bytes
  device_->devConfigList << cameratest::devConfig("CAM1", "https://gw/1",
                                                  "10.0.0.1,10.0.0.2,10.0.0.3");
  device_->fetchInfosList << cameratest::fetchInfos("CAM1", "an-older-key", "192.168.7.20")
                          << cameratest::fetchInfos("CAM1", key, "192.168.7.21");
  // The clock is read before and after the connect, and both readings are masked to 31 bits like
  // the auth timestamp, so that timestamp must fall between them.
  const qint64 before = QDateTime::currentSecsSinceEpoch() & 0x7FFFFFFF;
  camera->P2P_connect_ahead_Thread_timer_Handler();  // one tick of the connect timer
  // The connect runs on the connect runner's thread, never on this one.
  ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", 1, 60000));
  const qint64 after = QDateTime::currentSecsSinceEpoch() & 0x7FFFFFFF;

  const auto serv = fake_tessan::calls("APP_setServInfo");
  ASSERT_EQ(serv.size(), 1u);
  EXPECT_EQ(serv[0].sn, "CAM1");
  EXPECT_EQ(serv[0].servList, "10.0.0.1,10.0.0.2,10.0.0.3");
  EXPECT_NE(serv[0].thread, std::this_thread::get_id());
  const auto connect = fake_tessan::calls("APP_connect");
  ASSERT_EQ(connect.size(), 1u);
  const fake_tessan::Call& c = connect[0];
  EXPECT_EQ(c.sn, "CAM1");
  EXPECT_NE(c.thread, std::this_thread::get_id());
  const QByteArray utf8 = key.toUtf8();
  // The key length is counted in UTF-8 bytes (18), not in string units (11). Both counts are
  // checked so the two cannot be mixed up.
  EXPECT_EQ(c.keyLen, utf8.size());
  EXPECT_EQ(c.keyLen, 18);
  EXPECT_EQ(key.size(), 11);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.accessKey.data()), int(c.accessKey.size())), utf8);
  EXPECT_EQ(c.connectMode, 7u);
  EXPECT_EQ(c.lanAddr, "192.168.7.21");
  // The auth block is 32 bytes. It holds a 16-byte MD5 digest, the timestamp t at 16 and again at
  // 20, 1 at 24 and 0 at 28. The digest is taken over "t:t:" plus the UTF-8 key, so for t = 5 it
  // hashes "5:5:" followed by the key bytes.
  ASSERT_EQ(c.auth.size(), 32u);
  const quint32 t = le32(c.auth, 16);
  EXPECT_GE(qint64(t), before);
  EXPECT_LE(qint64(t), after);
  EXPECT_EQ(le32(c.auth, 20), t);
  EXPECT_EQ(le32(c.auth, 24), 1u);
  EXPECT_EQ(le32(c.auth, 28), 0u);
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray::number(t) + ":" + QByteArray::number(t) + ":" + utf8, QCryptographicHash::Md5);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(c.auth.data()), 16), digest);
}

TEST_F(Connect, LanAddressIsTheCameraOrTheFirstServerNeverTheList) {
  struct Case {
    const char* localIp;
    const char* servers;
    const char* lanAddr;
  };
  // The camera's own address is used when it is a plain IPv4 address like 192.168.1.20. Otherwise
  // the first server is used, but only if that server is an address; a host name as the first
  // server gives "", and so does an empty list. The whole list is never used.
  const Case cases[] = {
      {"192.168.1.20", "10.0.0.1,10.0.0.2", "192.168.1.20"},
      {"", "10.0.0.1,10.0.0.2", "10.0.0.1"},
      {"fe80::1", "10.0.0.5", "10.0.0.5"},
      {"", "p2p.example,10.0.0.2", ""},
      {"", "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localIp + std::string(" / ") + c.servers);
    // Each case gets a new id (CAM1, CAM2, …) so its records stay separate. That makes n the
    // running total of connects expected.
    const QString id = QStringLiteral("CAM%1").arg(++n);
    oneWindowDevice* camera = addCamera(id);
    device_->devConfigList << cameratest::devConfig(id, "https://gw", c.servers);
    device_->fetchInfosList << cameratest::fetchInfos(id, "key", c.localIp);
    ASSERT_EQ(camera->P2P_connect(), 0);
    ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", size_t(n), 60000));
    const auto connect = fake_tessan::calls("APP_connect");
    ASSERT_EQ(connect.size(), size_t(n));
    EXPECT_EQ(connect.back().sn, id.toStdString());
    // Even when no address is found, the LAN address is an empty string, not null.
    EXPECT_FALSE(connect.back().lanAddrNull);
    EXPECT_EQ(connect.back().lanAddr, c.lanAddr);
  }
}

// A list of cameras that never come online: at most a few connects run at
// once, on the connect runner's thread, every camera is tried in turn, and
// the connect results are logged once per camera, not at every retry (the
// window's log of the reports: tests/lists).
TEST_F(Connect, OfflineCamerasAreTriedInTurnAFewAtATime) {
  constexpr int kCameras = 30;
  captureLog();
  std::vector<oneWindowDevice*> cameras;
  for (int i = 0; i < kCameras; ++i) {
    const QString id = QStringLiteral("OFF%1").arg(i, 2, 10, QLatin1Char('0'));
    cameras.push_back(addCamera(id));
    device_->devConfigList << cameratest::devConfig(id, "https://gw", "10.0.0.1");
    device_->fetchInfosList << cameratest::fetchInfos(id, "key");
    // Each camera reports connecting and then failed, so every connect attempt ends its turn
    // without the camera coming online.
    fake_tessan::scriptConnect(id.toStdString(), {E_CONN_STATUS_CONNECTING, E_CONN_STATUS_CONNECT_FAILED});
  }
  ConnectRunner& runner = oneWindowDevice::connects();
  size_t calls = 0;
  int mostRunning = 0;
  // Three rounds of connect timer ticks; each failure report ends a turn.
  for (int tick = 0; tick < 3 * kCameras && calls < size_t(2 * kCameras); ++tick) {
    for (oneWindowDevice* camera : cameras) camera->P2P_connect_ahead_Thread_timer_Handler();
    // The running count is sampled only after each tick's timer calls, so the limit is checked at
    // those moments only.
    mostRunning = std::max(mostRunning, runner.runningCount());
    // Each tick must produce at least one new connect before the queued failure reports are
    // delivered to end the turns.
    ASSERT_TRUE(waitUntil([&] { return fake_tessan::calls("APP_connect").size() > calls; }, 60000));
    deliver();
    calls = fake_tessan::calls("APP_connect").size();
  }
  EXPECT_LE(mostRunning, ConnectRunner::kAtOnce);
  const auto connects = fake_tessan::calls("APP_connect");
  ASSERT_GE(connects.size(), size_t(2 * kCameras));
  // The first 30 connects must name 30 different cameras, so no camera was tried again before
  // every one had been tried once. None of them ran on the test thread.
  std::set<std::string> firstRound;
  for (int i = 0; i < kCameras; ++i) {
    firstRound.insert(connects[size_t(i)].sn);
    EXPECT_NE(connects[size_t(i)].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(firstRound.size(), size_t(kCameras)) << "a camera came again before all were tried";
  // OFF07's connect line is logged once, however many times the camera is retried.
  EXPECT_EQ(log_->count(QStringLiteral("P2P_connect \"OFF07\"")), 1);
}

TEST_F(Connect, NothingIsSentWithoutAFetchInfosAnswer) {
  oneWindowDevice* camera = addCamera("CAM1");
  device_->devConfigList << cameratest::devConfig("CAM1", "https://gw/1", "10.0.0.1");
  // The only fetchInfos answer is for CAM2, so CAM1 has no key or address and the connect returns
  // -1.
  device_->fetchInfosList << cameratest::fetchInfos("CAM2", "not-this-camera");
  EXPECT_EQ(camera->P2P_connect(), -1);
  camera->P2P_connect_ahead_Thread_timer_Handler();
  // Clearing the records makes the connect after a sign-out take the same -1 path.
  window_->records = nullptr;  // after a sign-out the container is gone
  EXPECT_EQ(camera->P2P_connect(), -1);
  // Nothing was handed to the connect runner either.
  EXPECT_EQ(oneWindowDevice::connects().waitingCount() + oneWindowDevice::connects().runningCount(), 0);
  EXPECT_TRUE(fake_tessan::calls("APP_connect").empty());
  EXPECT_TRUE(fake_tessan::calls("APP_setServInfo").empty());
}

}  // namespace
