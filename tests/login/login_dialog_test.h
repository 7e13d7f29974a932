// Drives the sign-in dialog as a user does, for the dialog's own tests and
// the main window's tests as its host: the dialog is made on first use (as
// the program entry's sign-in loop makes it; made() follows), its widgets
// are found by object name, text is typed, "Sign in" is clicked. A login
// remembered by an earlier sign-in starts as its config.json.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <memory>

#include "util_class/user_local_config.h"
#include "view/LoginWindow.h"

class LoginDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { dialog_.reset(); }

  LoginWindow& dialog() {
    if (!dialog_) {
      dialog_ = std::make_unique<LoginWindow>();
      made(*dialog_);
    }
    return *dialog_;
  }
  // Each dialog made, right after it was made.
  virtual void made(LoginWindow&) {}

  template <typename T>
  T* child(const char* name) {
    T* w = dialog().findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  void type(const char* field, const QString& text) { child<QLineEdit>(field)->setText(text); }
  void clickSignIn() { child<QPushButton>("loginButton")->click(); }
  static QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The config.json an earlier sign-in with remember-me left for `user`:
  // the login of `mode` (0 e-mail: the user is the e-mail name).
  static void writeRememberedLogin(const QString& user, const QString& emailPassWord, const QString& phone,
                                   const QString& phonePassWord, int code, int mode) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userConfigFilePath(user)).absolutePath()));
    ASSERT_TRUE(writeConfigFileUserinfo(user, mode == 0 ? user : QString(), emailPassWord, phone,
                                        phonePassWord, code, 1, mode));
  }

  std::unique_ptr<LoginWindow> dialog_;
};
