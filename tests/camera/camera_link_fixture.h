// What the camera tests and the window's list tests share: a scratch data
// folder and the build's pictures, the fake device link reset (and the
// connect runner open) for each test, and the wait for what the fake's
// callbacks queued. Callbacks come from the fake's own thread; deliver()
// waits until they ran and the GUI thread has handled what they queued.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "../app/log_capture.h"
#include "fake_tessan.h"
#include "wait_until.h"

class oneWindowDevice;

class CameraLinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Collects the log from now until the fixture is done (the cameras'
  // workers and the fake's callbacks log from other threads).
  void captureLog() { log_ = std::make_unique<testsupport::LogCapture>(); }

  // Everything the fake was asked to fire has run, and what it queued for
  // the GUI thread has been handled.
  void deliver();
  // The fake reports `status` for the camera; delivered.
  void report(oneWindowDevice* camera, int status);

  // The signed-in user's folder (inside the scratch data folder).
  QString userFolder() const { return data_.path() + "/user_private_dir/tester_private_dir/"; }

  static bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    return cameratest::waitUntil(done, ms);
  }

  QTemporaryDir data_;
  std::unique_ptr<testsupport::LogCapture> log_;  // goes after the subclass's TearDown
};
