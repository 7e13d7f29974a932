// The main window as the sign-in dialog's host, as the program entry's
// sign-in loop has them: a main window with a small country table, a
// scratch data folder and the build's program folder, a cloud entry URL
// that nothing answers (a test may name another and make a window that
// reads it), the window's app start-up requests counted (refused), not
// sent; the dialog made over the window.
#pragma once

#include <QList>

#include <memory>

#include "../cloud/fake_cloud_manager.h"
#include "http_command/cloud_client.h"
#include "http_command/cloud_config.h"
#include "http_command/request_context.h"
#include "login_dialog_test.h"
#include "mainwindow.h"
#include "program_folders.h"
#include "small_country_table.h"

class SigninWindowTest : public LoginDialogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders_.valid());
    qputenv(cloud_config::kUrlVariable, "https://127.0.0.1:9");  // nothing answers there
    request_context::set({QStringLiteral("en-US"), 0, QStringLiteral("host1")});
    newWindow();
    // Requests of the sign-in button are counted, not sent.
    startup_ = std::make_unique<FakeCloudManager>(
        [](const FakeRequest&) { return FakeAnswer{0, QNetworkReply::ConnectionRefusedError, {}}; },
        &sent_);
    mainwindow->cloud().attachManager(CloudCall::AppStartup, startup_.get());
  }
  void TearDown() override {
    dialog_.reset();
    delete mainwindow;
    mainwindow = nullptr;
    loginwindow = nullptr;
    qunsetenv(cloud_config::kUrlVariable);
  }
  void made(LoginWindow& d) override {
    loginwindow = &d;
    mainwindow->challenge = d.getChallenge();
  }

  // A fresh main window in place of the last, as at the next start (the
  // dialog goes first).
  void newWindow() {
    dialog_.reset();
    delete mainwindow;
    mainwindow = new MainWindow(nullptr);
    mainwindow->CountryCode_List = testsupport::smallCountryTable();
  }

  QString dataPath(const QString& name) const { return folders_.dataPath(name); }
  // A login remembered by an earlier sign-in: config.json and the last user.
  static void remember(QString user, const QString& emailPassWord, const QString& phone,
                       const QString& phonePassWord, int code, int mode) {
    writeRememberedLogin(user, emailPassWord, phone, phonePassWord, code, mode);
    mainwindow->userName_loginWriteToLocalFile(user);
  }

  testsupport::ProgramFolders folders_;
  QList<FakeRequest> sent_;
  std::unique_ptr<FakeCloudManager> startup_;
};
