/*
 * Builds each camera test on the device-link fixture: a fake window pointed at the user folder and
 * a Device as its records, and cameras kept both in the window's list and in cameras_ so TearDown
 * deletes any left.
 */
#include "camera_fixture.h"

#include <algorithm>

void CameraTest::SetUp() {
  CameraLinkTest::SetUp();
  window_ = std::make_unique<testsupport::FakeShell>();
  window_->folders.userFolder = userFolder();
  device_ = std::make_unique<Device>();
  window_->records = device_.get();
}

void CameraTest::TearDown() {
  // Cameras are removed and deleted before the base TearDown flushes and resets the fake link.
  for (oneWindowDevice* c : cameras_) {
    window_->cameras.removeAll(c);
    delete c;
  }
  cameras_.clear();
  CameraLinkTest::TearDown();
  // Unhooked before device_ is freed, so the window never points at a deleted Device.
  window_->records = nullptr;
  device_.reset();
  window_.reset();
}

oneWindowDevice* CameraTest::addCamera(const QString& id, const QString& name) {
  auto* camera = new oneWindowDevice(id, name, 1);
  window_->cameras.append(camera);
  cameras_.push_back(camera);
  return camera;
}

void CameraTest::deleteCamera(oneWindowDevice* camera) {
  window_->cameras.removeAll(camera);
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), camera), cameras_.end());
  delete camera;
}
