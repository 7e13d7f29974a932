// Test fixture for the camera object against the fake device link and a
// window of the test's own (testsupport::FakeShell, offscreen): the camera
// reads its folders, its cloud records and the play area's state from the
// fake, and what it asks of the window is recorded there. A device
// container the test fills; cameras that are deleted before the fake.
#pragma once

#include <memory>
#include <vector>

#include "camera_link_fixture.h"
#include "device/OneWindowDevice.h"
#include "fake_shell.h"
#include "http_command/device_container.h"

class CameraTest : public CameraLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new camera in the window's list (deleted by TearDown).
  oneWindowDevice* addCamera(const QString& id, const QString& name = QStringLiteral("Door"));
  // Takes the camera out of the list and deletes it.
  void deleteCamera(oneWindowDevice* camera);

  std::unique_ptr<testsupport::FakeShell> window_;
  std::unique_ptr<Device> device_;
  std::vector<oneWindowDevice*> cameras_;
};
