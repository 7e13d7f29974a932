// Cameras going away: deleted while the fake link's thread keeps firing
// frames and statuses at them (clean under ASan and TSan: no callback
// reaches a deleted camera), and the link ended by the destructor. (What
// the main window's sign-out and close do to its cameras: tests/lists.)
#include "av_frame_bytes.h"
#include "camera_fixture.h"

namespace {

using fake_tessan::Bytes;

Bytes videoFrame() {
  return testsupport::avFrameBytes(E_CODECID_VIDEO_H264, 640, 360, 40, 0, 25,
                              Bytes{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x10, 0x20});
}

TEST_F(CameraTest, DeletedWhileTheLinkFiresAtItFromItsThread) {
  captureLog();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString id = QStringLiteral("CAMDEL%1").arg(round);
    const std::string sn = id.toStdString();
    oneWindowDevice* camera = addCamera(id);
    report(camera, 10);
    window_->playState = round % 2 ? E_MAINWINDOW_QUADWINDOW_PLAYING : E_MAINWINDOW_ONEWINDOW_PLAYING;
    if (round % 2) camera->video_start_play(); else camera->avideo_start_play();
    for (int i = 0; i < 300; ++i) {
      fake_tessan::postAvFrame(sn, videoFrame());
      fake_tessan::postPause(1);
      if (i % 50 == 0) fake_tessan::postStatus(sn, 10);
      if (i % 70 == 0) fake_tessan::postMessage(sn, E_MSG_DEV_PARAM_SET, Bytes(16, 1));
    }
    // Delete while the fake is in the middle of them.
    ASSERT_TRUE(waitUntil([&] { return camera->counters.videoPacketsQueued.load() >= 20; }));
    log_->clear();
    deleteCamera(camera);
    ASSERT_TRUE(fake_tessan::flush(30000));
    QCoreApplication::sendPostedEvents();
    // Frames that came after the delete found no camera.
    EXPECT_GT(log_->count(QStringLiteral("not find %1 from list").arg(id)), 0);
  }
}

TEST_F(CameraTest, TheDestructorEndsTheLinkAndItsLastReportFindsNoCamera) {
  oneWindowDevice* camera = addCamera("CAM1");
  report(camera, 10);
  oneWindowDevice* other = addCamera("CAM2");
  report(other, 10);
  deleteCamera(camera);
  const auto disconnects = fake_tessan::calls("APP_disconnect");
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(disconnects[0].sn, "CAM1");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(other->get_p2pState(), 10);
  EXPECT_EQ(other->stateLabel.text(), "Online");
}

}  // namespace
