// Sign-ins through the real dialog over the main window against the
// simulated cloud: one that reaches the device list and signs out (the
// sign-in loop's event loop ends with 1), and ones whose camera list is
// refused or malformed (said in the main window; sign-out still works).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "../cloud/sim_cloud_process.h"
#include "http_command/SnapshotRequestThread.h"
#include "log_capture.h"
#include "modal_driver.h"
#include "netns_test.h"
#include "signin_window_fixture.h"
#include "view/UserWindow.h"

namespace {

using testsupport::waitUntil;

TEST_F(SigninWindowTest, SignInThroughTheDialogReachesTheDeviceList) {
  REQUIRE_PRIVATE_NETNS();
  SimCloudProcess cloud;
  QString why;
  ASSERT_TRUE(cloud.start({}, &why)) << why.toStdString();
  ASSERT_TRUE(cloud_config::installCaFile(cloud.caFile(), &why)) << why.toStdString();
  qputenv(cloud_config::kUrlVariable, cloud.entryUrl().toUtf8());
  delete mainwindow;  // a window that reads the new entry URL
  mainwindow = new MainWindow(nullptr);

  type("emailEdit", "user@example.com");
  type("passwordEdit", "secret123");
  QSignalSpy accepted(&dialog(), &QDialog::finished);
  clickSignIn();
  ASSERT_TRUE(waitUntil([&] { return !accepted.isEmpty(); }, 60000));
  EXPECT_EQ(accepted.first().first().toInt(), 1);
  ASSERT_TRUE(dialog().getTokenInfo());

  // What the program entry does next.
  mainwindow->tokenInfo = dialog().getTokenInfo();
  mainwindow->firstRefresh_done = 0;
  QSignalSpy tiles(mainwindow, &MainWindow::localPictureLoad_singnal);
  mainwindow->HTTP_refershToken();
  ASSERT_TRUE(waitUntil([&] { return !tiles.isEmpty(); }, 60000));
  EXPECT_EQ(mainwindow->firstRefresh_done, 1);
  ASSERT_TRUE(mainwindow->device);
  EXPECT_EQ(mainwindow->device->devlist->conDevices->size(), 2);
  EXPECT_EQ(mainwindow->device->devConfigList.size(), 2);
  ASSERT_TRUE(mainwindow->appConfiguration());
  EXPECT_TRUE(mainwindow->appConfiguration()->uacUrl.startsWith(cloud.baseUrl()));
  EXPECT_TRUE(mainwindow->refreshToken_timer->isActive());

  // Signing out ends the session and the application's event loop with 1.
  QTimer::singleShot(0, mainwindow, [] { mainwindow->user_singout_Handler(); });
  QTimer bound;  // ends with the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  bound.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 1);
  mainwindow->mainWindow_deleteAllDevice();  // the program entry's next step
  EXPECT_EQ(mainwindow->device, nullptr);
  EXPECT_FALSE(mainwindow->refreshToken_timer->isActive());
  EXPECT_FALSE(mainwindow->loginOtherPlace_timer->isActive());
  EXPECT_FALSE(mainwindow->snapshotRequestThread->isRunning());
}

// A camera list the cloud refuses, or sends in a shape that is no list:
// the main window says so under the list title (once, however often it is
// sent again), keeps asking as before for what failed, and the user menu
// signs out all the same: the sign-out reaches the cloud and the sign-in
// loop goes on (the event loop ends with 1, which brings the dialog back).
struct ListTroubleCase {
  const char* name;
  const char* fail;         // the cloud's --fail rule
  const char* notice;       // shown under the list title
  const char* failingPath;  // its requests
  int requestsAtLeast;      // sent (resends included) before the notice is checked
  bool listBuiltLater;      // a later resend brings the list
};

void PrintTo(const ListTroubleCase& c, std::ostream* os) { *os << c.name; }

class ListTrouble : public SigninWindowTest, public ::testing::WithParamInterface<ListTroubleCase> {};

TEST_P(ListTrouble, SaysSoAndSignOutStillWorks) {
  REQUIRE_PRIVATE_NETNS();
  const ListTroubleCase& c = GetParam();
  SimCloudProcess cloud;
  QString why;
  ASSERT_TRUE(cloud.start({"--fail", c.fail}, &why)) << why.toStdString();
  ASSERT_TRUE(cloud_config::installCaFile(cloud.caFile(), &why)) << why.toStdString();
  qputenv(cloud_config::kUrlVariable, cloud.entryUrl().toUtf8());
  delete mainwindow;
  mainwindow = new MainWindow(nullptr);
  auto* menu = new UserWindow;  // the main window lets it go
  mainwindow->userWindow = menu;
  const auto requestsTo = [&](const char* suffix) {
    int n = 0;
    QFile log(cloud.logFile());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
      const QJsonObject e = QJsonDocument::fromJson(line).object();
      n += e["path"].toString().endsWith(QLatin1String(suffix)) ? 1 : 0;
    }
    return n;
  };

  type("emailEdit", "user@example.com");
  type("passwordEdit", "secret123");
  QSignalSpy accepted(&dialog(), &QDialog::finished);
  testsupport::LogCapture log;
  clickSignIn();
  ASSERT_TRUE(waitUntil([&] { return !accepted.isEmpty(); }, 20000));
  mainwindow->tokenInfo = dialog().getTokenInfo();
  mainwindow->firstRefresh_done = 0;
  mainwindow->show();
  QLabel* notice = mainwindow->listNoticeLabel;
  EXPECT_EQ(notice->text(), ListNotices::kLoading) << "said from the start";
  mainwindow->HTTP_refershToken();
  ASSERT_TRUE(waitUntil([&] { return notice->text() == c.notice; }, 20000))
      << notice->text().toStdString();
  EXPECT_TRUE(notice->isVisible());
  ASSERT_TRUE(waitUntil([&] { return requestsTo(c.failingPath) >= c.requestsAtLeast; }, 20000));
  EXPECT_EQ(log.count(QStringLiteral("list notice: \"%1\"").arg(c.notice)), 1)
      << log.lines().join("\n").toStdString();
  if (c.listBuiltLater) {
    ASSERT_TRUE(waitUntil([] { return mainwindow->load_deviceList_succeed; }, 20000));
    EXPECT_FALSE(notice->isVisible()) << "the list is there";
  } else {
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(requestsTo(c.failingPath), 1) << "a refusal is not sent again";
    EXPECT_FALSE(mainwindow->load_deviceList_succeed);
  }

  // The user menu's sign-out, as the user clicks it.
  QTimer::singleShot(0, menu, [menu] {
    menu->findChild<QPushButton*>(QStringLiteral("signoutButton"))->click();
  });
  QTimer bound;  // ends with the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  bound.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 1) << "the sign-in loop shows the dialog again";
  EXPECT_TRUE(waitUntil([&] { return requestsTo("/v1/signout") == 1; }, 20000));
  EXPECT_FALSE(notice->isVisible());
  mainwindow->mainWindow_deleteAllDevice();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListTrouble,
    ::testing::Values(
        ListTroubleCase{"RefusedDeviceList", "/uac/v2/device-list=error:1:1005",
                        ListNotices::kRefused, "/v2/device-list", 1, false},
        ListTroubleCase{"RefusedDeviceConfiguration", "/cloud/api/v1/dev-config=error:1:1005",
                        ListNotices::kRefused, "/api/v1/dev-config", 1, false},
        ListTroubleCase{"DeviceListNoJsonTwiceThenGood", "/uac/v2/device-list=nonjson:2",
                        ListNotices::kRetrying, "/v2/device-list", 3, true}),
    [](const ::testing::TestParamInfo<ListTroubleCase>& i) { return std::string(i.param.name); });

}  // namespace
