/*
 * Builds a single-camera test window on the fake device link and reads back what the camera sent
 * through it. The constructor resets the fake link, then hands the shell a new camera in
 * single-camera play state; the destructor undoes this in reverse, resetting the link last.
 * playWithFrames sets the camera's folder, clock and stream parameters, brings it online, clicks
 * play and returns a stepped H.264 feeder. The request readers filter the link's recorded APP_send
 * calls by message type.
 */
#include "camera_window.h"

#include <gtest/gtest.h>

#include "fake_tessan.h"
#include "playview_support.h"

namespace playviewtest {

CameraWindow::CameraWindow(const QString& deviceId) {
  fake_tessan::reset();
  window = std::make_unique<testsupport::FakeShell>();
  camera = new oneWindowDevice(deviceId, QStringLiteral("Door"), 1);
  window->cameras.append(camera);
  window->playState = E_MAINWINDOW_ONEWINDOW_PLAYING;
}

CameraWindow::~CameraWindow() {
  // The camera leaves the window's list before it is deleted.
  dropToasts();
  window->cameras.removeAll(camera);
  delete camera;
  window.reset();
  fake_tessan::reset();
}

bool CameraWindow::online() {
  fake_tessan::postStatus(camera->deviceId.toStdString(), E_CONN_STATUS_ONLINE);
  // The wait only starts if the status was flushed; it lasts at most 5 s.
  return fake_tessan::flush() &&
         pumpUntil([&] { return camera->get_p2pState() == E_CONN_STATUS_ONLINE; }, 5000);
}

std::unique_ptr<pipelinetest::Feeder> CameraWindow::playWithFrames(const QString& userDir,
                                                                   std::atomic<qint64>* now) {
  window->folders.userFolder = userDir;
  camera->setClock([now] { return now->load(); });
  EXPECT_TRUE(online());
  camera->set_avideoParam(640, 360, 25, 2048, 1, 0, 8000, 16, 1);
  view().playButton.click();
  EXPECT_TRUE(camera->get_isPlaying());
  // The EXPECT has already failed the test; null lets the caller stop.
  if (!camera->get_isPlaying()) return nullptr;
  auto feed = std::make_unique<pipelinetest::Feeder>(
      *camera, pipelinetest::clips(camera::VideoCodec::H264), PlayMode::Single);
  feed->setStepped(true);
  return feed;
}

std::vector<int> CameraWindow::qualityRequests() const {
  std::vector<int> out;
  for (const fake_tessan::Call& c : fake_tessan::calls("APP_send")) {
    // A quality request with an empty payload is still counted, as -1.
    if (c.msgType == 270) out.push_back(c.payload.empty() ? -1 : c.payload[0]);
  }
  return out;
}

std::vector<std::pair<int, int>> CameraWindow::ptzRequests() const {
  std::vector<std::pair<int, int>> out;
  for (const fake_tessan::Call& c : fake_tessan::calls("APP_send")) {
    // PTZ requests with fewer than two payload bytes are skipped.
    if (c.msgType == 272 && c.payload.size() >= 2) out.emplace_back(c.payload[0], c.payload[1]);
  }
  return out;
}

}  // namespace playviewtest
