// What the main window's ways out do to its cameras, against the fake device
// link: closing with Yes ends every link in list order (No ends none), the
// PTZ pads close and each badge shows the end; a sign-out stops every camera
// that plays; a stop after a thumbnail reaches the named camera only; and a
// sign-out with a queue of connects starts none of them.
#include <QGridLayout>
#include <QMessageBox>
#include <QTest>

#include <algorithm>
#include <vector>

#include "../app/message_box_answer.h"
#include "../camera/camera_test_records.h"
#include "lists_fixture.h"

namespace {

using namespace liststest;

class CameraEnds : public ListsTest {
 protected:
  // The cameras listed, built and Online.
  void listOnline(const QStringList& ids) {
    listCameras(ids);
    buildList();
    for (const QString& id : ids) online(id);
  }
};

TEST_F(CameraEnds, ClosingTheWindowWithYesEndsEveryLinkInListOrder) {
  listOnline({"CAM1", "CAM2", "CAM3"});
  camera("CAM2")->ownPlayView().ptzWindow.show();
  window_->show();
  const size_t m = mark();

  auto no = testsupport::answerNextMessageBox(QMessageBox::No);
  window_->close();
  ASSERT_TRUE(waitUntil([&] { return no->answered; }));
  EXPECT_TRUE(callsOf("APP_disconnect", m).empty());
  EXPECT_TRUE(window_->isVisible());

  auto yes = testsupport::answerNextMessageBox(QMessageBox::Yes);
  window_->close();
  ASSERT_TRUE(waitUntil([&] { return yes->answered; }));
  EXPECT_EQ(callsOf("APP_disconnect", m), (std::vector<std::string>{"CAM1", "CAM2", "CAM3"}));
  EXPECT_FALSE(camera("CAM2")->ownPlayView().ptzWindow.isVisible());
  // The link reported each end on this thread: the badges say so.
  QCoreApplication::sendPostedEvents();
  for (const char* id : {"CAM1", "CAM2", "CAM3"}) EXPECT_EQ(camera(id)->get_p2pState(), 6) << id;
}

TEST_F(CameraEnds, SignOutStopsEveryCameraThatPlays) {
  listOnline({"CAM1", "CAM2"});
  QTest::mouseClick(&camera("CAM1")->pictureLabel, Qt::LeftButton);
  deliver();
  ASSERT_TRUE(camera("CAM1")->get_isPlaying());
  const size_t m = mark();
  window_->user_singout_Handler();
  EXPECT_EQ(window_->playState, E_MAINWINDOW_NOT_PLAYING);
  EXPECT_FALSE(camera("CAM1")->get_isPlaying());
  EXPECT_FALSE(camera("CAM2")->get_isPlaying());
  EXPECT_EQ(only(sent(m), {kVideoStop, kAudioStop}),
            (std::vector<Sent>{{"CAM1", kVideoStop}, {"CAM1", kAudioStop}, {"CAM2", kVideoStop}, {"CAM2", kAudioStop}}));
}

TEST_F(CameraEnds, StopAfterThumbnailReachesTheNamedCameraOnly) {
  listOnline({"CAM1", "CAM2"});
  camera("CAM1")->video_start_play();
  camera("CAM2")->video_start_play();
  emit window_->device_stop_play(QStringLiteral("CAM2"));
  emit window_->device_stop_play(QStringLiteral("CAM9"));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(camera("CAM1")->get_isPlaying());
  EXPECT_FALSE(camera("CAM2")->get_isPlaying());
}

// Cameras that keep failing to connect: the window logs each camera's
// failure once, not at every retry.
TEST_F(CameraEnds, RepeatedFailuresAreLoggedOncePerCamera) {
  listCameras({"OFF1", "OFF2"});
  buildList();
  log_->clear();
  for (int attempt = 0; attempt < 5; ++attempt)
    for (const char* id : {"OFF1", "OFF2"}) {
      fake_tessan::postStatus(id, E_CONN_STATUS_CONNECTING);
      fake_tessan::postStatus(id, E_CONN_STATUS_CONNECT_FAILED);
    }
  deliver();
  for (const char* id : {"OFF1", "OFF2"})
    EXPECT_EQ(log_->count(QStringLiteral("update_device_state_Handler \"%1\" 5").arg(id)), 1)
        << log_->lines().join('\n').toStdString();
}

// A camera deleted while its play view is in the play area: the view leaves
// the play area's grid with it, and the other items stay as they were.
TEST_F(CameraEnds, ADeletedCamerasPlayViewLeavesThePlayArea) {
  listCameras({"CAM1", "CAM2"});
  buildList();  // not online: a click shows the view with its badge at once
  QTest::mouseClick(&camera("CAM1")->pictureLabel, Qt::LeftButton);
  deliver();
  const auto gridWidgets = [&] {
    std::vector<const QWidget*> widgets;
    for (int i = 0; i < window_->centralGrid->count(); ++i) widgets.push_back(window_->centralGrid->itemAt(i)->widget());
    return widgets;
  };
  oneWindowDevice* played = camera("CAM1");
  const QWidget* view = played->wholeRenderWindow.get();
  std::vector<const QWidget*> expected = gridWidgets();
  ASSERT_EQ(std::count(expected.begin(), expected.end(), view), 1);
  expected.erase(std::find(expected.begin(), expected.end(), view));
  window_->oneWindowDevice_list.removeAll(played);
  delete played;
  EXPECT_EQ(gridWidgets(), expected) << "the deleted camera's view is still in the grid";
  QCoreApplication::processEvents();
  EXPECT_EQ(gridWidgets(), expected);
}

// Every connect turn taken (no report ends them) and more cameras waiting:
// the sign-out closes the connects before it ends the links, so no camera
// of the queue is connected, and each attempt that ran is ended.
TEST_F(CameraEnds, ASignOutWithAQueueOfConnectsStartsNone) {
  QStringList ids;
  for (int i = 0; i < ConnectRunner::kAtOnce + 8; ++i) ids << QStringLiteral("DEAD%1").arg(i, 3, 10, QLatin1Char('0'));
  listCameras(ids);
  buildList();
  for (const QString& id : ids) {
    device_->devConfigList << cameratest::devConfig(id, "https://gw", "10.0.0.1");
    device_->fetchInfosList << cameratest::fetchInfos(id, "key");
  }
  const size_t m = mark();
  for (const QString& id : ids) camera(id)->P2P_connect_ahead_Thread_timer_Handler();
  ASSERT_TRUE(fake_tessan::waitForCalls("APP_connect", size_t(ConnectRunner::kAtOnce), 60000));
  ASSERT_TRUE(waitUntil([] { return oneWindowDevice::connects().runningCount() == ConnectRunner::kAtOnce; }));
  const std::vector<std::string> running = callsOf("APP_connect", m);
  ASSERT_EQ(running.size(), size_t(ConnectRunner::kAtOnce));
  EXPECT_EQ(oneWindowDevice::connects().waitingCount(), 8);

  window_->user_singout_Handler();
  EXPECT_EQ(callsOf("APP_connect", m).size(), running.size()) << "a connect started during the sign-out";
  EXPECT_EQ(oneWindowDevice::connects().runningCount() + oneWindowDevice::connects().waitingCount(), 0);
  for (const QString& id : ids) camera(id)->P2P_connect_ahead_Thread_timer_Handler();  // a late tick
  deliver();
  EXPECT_EQ(callsOf("APP_connect", m).size(), running.size());
  const std::vector<std::string> ended = callsOf("APP_disconnect", m);
  for (const std::string& id : running)
    EXPECT_NE(std::find(ended.begin(), ended.end(), id), ended.end()) << id << ": its attempt was not ended";
}

}  // namespace
