// The sign-in dialog's world without the main window: a window of the
// test's own for the program's title and a small country table
// (testsupport::FakeShell), a sign-in host of the test's own
// (testsupport::FakeSigninHost: what the dialog hands the window's books is
// in its fields and record), a scratch data folder and the build's program
// folder (pictures).
#pragma once

#include "fake_shell.h"
#include "fake_signin_host.h"
#include "login_dialog_test.h"
#include "program_folders.h"
#include "small_country_table.h"

class SigninDialogTest : public LoginDialogTest {
 protected:
  SigninDialogTest() {
    window_.title = QStringLiteral("Orvanta Cloud");
    window_.countries = countries_;
  }
  ~SigninDialogTest() override {
    dialog_.reset();  // before the fakes it asks go
    countryCodeList_free(countries_);
  }
  void SetUp() override { ASSERT_TRUE(folders_.valid()); }

  QString dataPath(const QString& name) const { return folders_.dataPath(name); }
  // A login remembered by an earlier sign-in: its config.json, and the
  // host remembers the user and holds the login read from the file.
  void remember(const QString& user, const QString& emailPassWord, const QString& phone,
                const QString& phonePassWord, int code, int mode) {
    writeRememberedLogin(user, emailPassWord, phone, phonePassWord, code, mode);
    UserLocalConfig stored;
    ASSERT_TRUE(readConfigFileFromUsername(user, stored));
    host_.lastUserName = user;
    host_.login = stored;
  }

  testsupport::ProgramFolders folders_;
  CountryCodeList* countries_ = testsupport::smallCountryTable();
  testsupport::FakeShell window_;
  testsupport::FakeSigninHost host_;
};
