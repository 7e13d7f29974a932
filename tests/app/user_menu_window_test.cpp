// The main window's user menu: the user button shows it modally with the
// signed-in user's name; its sign-out asks the window for nothing without
// the window's cloud session, whether the camera list was built or not.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>

#include "log_capture.h"
#include "modal_driver.h"
#include "signed_in_window.h"
#include "view/UserWindow.h"

namespace {

using UserMenuWindow = apptest::SignedInWindow;

// Sign-out follows the cloud session, not the camera list: without a
// session (here none was ever signed in) the button only logs, camera list
// or not. With a session it signs out also before any list exists
// (signin_cloud_test, against the simulated cloud).
TEST_F(UserMenuWindow, SignOutNeedsASessionListOrNot) {
  // Only the menu's request is watched here; the sign-out itself is the
  // main window's.
  QObject::disconnect(window_, SIGNAL(user_singout()), window_, SLOT(user_singout_Handler()));
  QSignalSpy signout(window_, SIGNAL(user_singout()));
  auto* button = menu_->findChild<QPushButton*>("signoutButton");
  ASSERT_NE(button, nullptr);
  for (bool listBuilt : {false, true}) {
    window_->load_deviceList_succeed = listBuilt;
    testsupport::LogCapture log;
    button->click();
    EXPECT_EQ(signout.count(), 0) << listBuilt;
    EXPECT_EQ(log.count(QStringLiteral("wait a moment singout agin")), 1) << listBuilt;
  }
}

TEST_F(UserMenuWindow, TheUserButtonShowsTheSignedInName) {
  for (const char* name : {"alice", "bob@example.com"}) {
    menu_->set_userName(QLatin1String(name));
    QString shown;
    auto ran = testsupport::onNextModal<UserWindow>([&](UserWindow* m) {
      shown = m->findChild<QPushButton*>("userNameButton")->text();
      m->done(0);
    });
    window_->userButton_Handler();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(shown, QLatin1String(name));
  }
}

}  // namespace
