#include "camera_link_fixture.h"

#include <cstdlib>

#include "device/OneWindowDevice.h"
#include "http_command/cloud_config.h"

namespace {
// Qt's own event dispatcher instead of GLib's, whose eventfd wake-ups across
// Qt's own threads ThreadSanitizer cannot see into. Set before main() makes
// the application.
const int kNoGlib = setenv("QT_NO_GLIB", "1", 1);
}  // namespace

void CameraLinkTest::SetUp() {
  ASSERT_TRUE(data_.isValid());
  qputenv("CAMVIEWER_DATA_DIR", data_.path().toUtf8());
  qputenv("CAMVIEWER_PROGRAM_DIR", QByteArray(CAMVIEWER_TEST_PROGRAM_DIR));
  qputenv(cloud_config::kUrlVariable, "https://127.0.0.1:9");  // nothing answers there
  fake_tessan::reset();
  oneWindowDevice::connects().open();  // a test before may have ended its session
}

void CameraLinkTest::TearDown() {
  EXPECT_TRUE(fake_tessan::flush());
  QCoreApplication::sendPostedEvents();
  fake_tessan::reset();
  qunsetenv("CAMVIEWER_DATA_DIR");
  qunsetenv("CAMVIEWER_PROGRAM_DIR");
  qunsetenv(cloud_config::kUrlVariable);
}

void CameraLinkTest::deliver() {
  ASSERT_TRUE(fake_tessan::flush());
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

void CameraLinkTest::report(oneWindowDevice* camera, int status) {
  fake_tessan::postStatus(camera->deviceId.toStdString(), status);
  deliver();
}
