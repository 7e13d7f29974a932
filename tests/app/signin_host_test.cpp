// The main window as the sign-in dialog's host (offscreen): a sign-in sends
// one app start-up request and marks the sign-in running; a remembered
// sign-in writes the last user and the user's config.json (keeping the
// other mode's remembered login), and the dialog of the next start, over a
// fresh window, restores that login from them; remember-me off forgets the
// last user, so the next dialog starts empty; a cloud that never answers
// gives up after five tries and the dialog gives the inputs back with words
// a user reads. The dialog's own side: tests/login.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "log_capture.h"
#include "message_box_answer.h"
#include "modal_driver.h"
#include "signin_window_fixture.h"

namespace {

using testsupport::waitUntil;

struct RememberedCase {
  const char* name;
  int mode;  // 0 e-mail, 1 phone
  int code;
  const char* user;
};

void PrintTo(const RememberedCase& c, std::ostream* os) { *os << c.name; }

// A remembered e-mail sign-in, and a remembered phone one (Hong Kong).
UserLocalConfig emailLogin(const QString& user, const QString& password) {
  UserLocalConfig l;
  l.emailUserName = user;
  l.emailPassWord = password;
  l.remeberUser = 1;
  return l;
}

UserLocalConfig phoneLogin(const QString& user, const QString& password) {
  UserLocalConfig l;
  l.phoneUserName = user;
  l.phonePassWord = password;
  l.countryCode = 852;
  l.remeberUser = 1;
  l.loginMode = 1;
  return l;
}

class RememberedSignin : public SigninWindowTest, public ::testing::WithParamInterface<RememberedCase> {};

TEST_P(RememberedSignin, IsWrittenAndComesBackAtTheNextStart) {
  const RememberedCase& c = GetParam();
  const bool phone = c.mode == 1;
  if (phone) {
    child<QPushButton>("phoneLoginWayButton")->click();
    dialog().setCountry(c.code);
  }
  child<QPushButton>("remeberButton")->click();  // remember me on
  type(phone ? "phoneEdit" : "emailEdit", c.user);
  type("passwordEdit", "pw");
  clickSignIn();
  EXPECT_EQ(sent_.size(), 1);
  EXPECT_TRUE(mainwindow->login_running);
  EXPECT_EQ(readFile(dataPath("userNameLastLogin.txt")), c.user);
  EXPECT_TRUE(QFileInfo::exists(
      dataPath(QStringLiteral("user_private_dir/%1_private_dir/config.json").arg(c.user))));

  // The next start: a fresh window, a fresh dialog.
  newWindow();
  EXPECT_TRUE(dialog().remeberRestored);
  EXPECT_TRUE(mainwindow->remember());
  EXPECT_EQ(dialog().loginMode, c.mode);
  EXPECT_EQ(child<QLineEdit>(phone ? "phoneEdit" : "emailEdit")->text(), c.user);
  EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), "pw");
  if (phone) {
    EXPECT_EQ(child<QLabel>("prefixLabel")->text(), QStringLiteral("+%1").arg(c.code));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RememberedSignin,
    ::testing::Values(RememberedCase{"Email", 0, 0, "a@b.c"},
                      RememberedCase{"PhoneChina", 1, 86, "13800138000"},
                      RememberedCase{"PhoneHongKong", 1, 852, "61234567"},
                      RememberedCase{"PhoneUnitedStates", 1, 1, "5550100"}),
    [](const ::testing::TestParamInfo<RememberedCase>& i) { return std::string(i.param.name); });

// The window keeps the last remembered login of each mode: a phone sign-in
// after an e-mail one leaves the e-mail login in config.json.
TEST_F(SigninWindowTest, ARememberedLoginKeepsTheOtherModesLogin) {
  QString user = QStringLiteral("a@b.c");
  mainwindow->userPrivate_dir_init(user);
  mainwindow->rememberSignin(user, emailLogin(user, QStringLiteral("mailpw")));
  mainwindow->rememberSignin(user, phoneLogin(QStringLiteral("61234567"), QStringLiteral("phonepw")));

  UserLocalConfig stored;
  ASSERT_TRUE(readConfigFileFromUsername(user, stored));
  EXPECT_EQ(stored.emailUserName, user);
  EXPECT_EQ(stored.emailPassWord, "mailpw");
  EXPECT_EQ(stored.phoneUserName, "61234567");
  EXPECT_EQ(stored.phonePassWord, "phonepw");
  EXPECT_EQ(stored.countryCode, 852);
  EXPECT_EQ(stored.loginMode, 1);
  EXPECT_EQ(stored.remeberUser, 1);
  EXPECT_TRUE(mainwindow->remember());
  EXPECT_EQ(readFile(dataPath("userNameLastLogin.txt")), user);
}

// Another user's remembered login never goes into a user's file: a phone
// sign-in of B after an e-mail sign-in of A (in the same run) leaves B's
// file without A's e-mail login, and A's file as it was; B's own e-mail
// login, stored before, stays.
TEST_F(SigninWindowTest, AnotherUsersRememberedLoginStaysOutOfTheFile) {
  QString a = QStringLiteral("a@b.c"), b = QStringLiteral("61234567");
  for (QString* u : {&a, &b}) mainwindow->userPrivate_dir_init(*u);
  ASSERT_TRUE(writeConfigFileUserinfo(b, QStringLiteral("b@b.c"), QStringLiteral("b-mailpw"), QString(), QString(), 0,
                                      1, 0));
  mainwindow->rememberSignin(a, emailLogin(a, QStringLiteral("a-secret")));
  mainwindow->rememberSignin(b, phoneLogin(b, QStringLiteral("b-phonepw")));

  UserLocalConfig storedB, storedA;
  ASSERT_TRUE(readConfigFileFromUsername(b, storedB));
  EXPECT_EQ(storedB.emailUserName, "b@b.c");
  EXPECT_EQ(storedB.emailPassWord, "b-mailpw") << "A's password went into B's file";
  EXPECT_EQ(storedB.phoneUserName, b);
  EXPECT_EQ(storedB.phonePassWord, "b-phonepw");
  ASSERT_TRUE(readConfigFileFromUsername(a, storedA));
  EXPECT_EQ(storedA.emailPassWord, "a-secret");
  EXPECT_TRUE(storedA.phoneUserName.isEmpty());
  EXPECT_TRUE(storedA.phonePassWord.isEmpty());
}

TEST_F(SigninWindowTest, RemembermeOffForgetsTheLastUser) {
  remember("a@b.c", "mailpw-secret", "", "", 0, 0);
  ASSERT_TRUE(dialog().remeberRestored);
  child<QPushButton>("remeberButton")->click();  // off
  clickSignIn();
  EXPECT_EQ(sent_.size(), 1);
  EXPECT_FALSE(QFile::exists(dataPath("userNameLastLogin.txt")));
  // The next dialog starts empty.
  dialog_.reset();
  EXPECT_FALSE(dialog().remeberRestored);
  EXPECT_TRUE(child<QLineEdit>("emailEdit")->text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>("passwordEdit")->text().isEmpty());
}

TEST_F(SigninWindowTest, CloudThatNeverAnswersGivesTheInputsBackWithAMessage) {
  // The refused start-up replies reach the window's handler as in the program.
  QObject::connect(startup_.get(), &QNetworkAccessManager::finished, mainwindow,
                   &MainWindow::HTTP_appConfigHandler);
  type("emailEdit", "a@b.c");
  type("passwordEdit", "pw");
  dialog().show();
  auto seen = testsupport::answerNextMessageBox(QMessageBox::Ok, 20000);
  testsupport::LogCapture log;
  clickSignIn();
  ASSERT_TRUE(waitUntil([&] { return seen->answered; }, 60000));
  EXPECT_EQ(seen->title, "login");
  // Words a user reads; the technical reason is in the log only.
  EXPECT_EQ(seen->text, CloudClient::kCloudUnreachableText);
  EXPECT_FALSE(seen->text.contains("Error")) << seen->text.toStdString();
  EXPECT_FALSE(seen->text.contains("HTTP")) << seen->text.toStdString();
  EXPECT_EQ(log.count("gave up after 5 failures in a row, the last:"), 1);
  EXPECT_GE(log.count("ConnectionRefusedError"), 5) << log.lines().join("\n").toStdString();
  EXPECT_EQ(sent_.size(), 5);
  EXPECT_FALSE(mainwindow->login_running);
  EXPECT_FALSE(dialog().loginClicked);
  EXPECT_TRUE(child<QPushButton>("loginButton")->isVisible());
  EXPECT_FALSE(child<QLabel>("loadingLabel")->isVisible());
  waitUntil([] { return false; }, 200);
  EXPECT_EQ(sent_.size(), 5) << "nothing more after giving up";
}

}  // namespace
