// The sign-in dialog and the country picker as widgets (offscreen), against
// a window and a sign-in host of the test's own: the names they send, the
// messages that send nothing, one sign-in per click however often clicked,
// what a sign-in hands the host to remember and what remember-me off
// forgets, the remembered login in both modes, a failed sign-in giving the
// inputs back, the picker's filter and Done. The main window as the host
// (what it sends, writes and reads back; sign-ins against the simulated
// cloud) is tested in tests/app.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

#include "../app/message_box_answer.h"
#include "http_command/request_context.h"
#include "login_fixture.h"
#include "modal_driver.h"
#include "util_class/user_local_config.h"
#include "view/CountryCodeWindow.h"
#include "view/LoginWindow.h"

namespace {

using testsupport::waitUntil;

class LoginWindowTest : public SigninDialogTest {
 protected:
  void SetUp() override {
    SigninDialogTest::SetUp();
    request_context::set({QStringLiteral("en-US"), 0, QStringLiteral("host1")});
  }
};

struct PhoneCase {
  int code;
  const char* number;
  const char* challengeName;
};

class LoginPhonePrefix : public LoginWindowTest, public ::testing::WithParamInterface<PhoneCase> {};

// What the window is handed (the user of the sign-in, the login to
// remember) is the bare number; the window's files of it: tests/app.
TEST_P(LoginPhonePrefix, ChallengeNameCarriesThePaddedCodeTheWindowTheBareNumber) {
  const PhoneCase& c = GetParam();
  child<QPushButton>("phoneLoginWayButton")->click();
  dialog().setCountry(c.code);
  child<QPushButton>("remeberButton")->click();  // remember me on
  type("phoneEdit", c.number);
  type("passwordEdit", "pw");
  clickSignIn();
  EXPECT_EQ(dialog().getChallenge()->username, c.challengeName);
  EXPECT_EQ(dialog().getChallenge()->password, "pw");
  const auto begun = host_.asked("beginSignin");
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].user, c.number);
  const auto remembered = host_.asked("rememberSignin");
  ASSERT_EQ(remembered.size(), 1u);
  EXPECT_EQ(remembered[0].user, c.number);
  const UserLocalConfig& login = remembered[0].login;
  EXPECT_EQ(login.phoneUserName, c.number);
  EXPECT_EQ(login.phonePassWord, "pw");
  EXPECT_EQ(login.countryCode, c.code);
  EXPECT_EQ(login.remeberUser, 1);
  EXPECT_EQ(login.loginMode, 1);
  EXPECT_EQ(child<QLabel>("prefixLabel")->text(), QStringLiteral("+%1").arg(c.code));
}

INSTANTIATE_TEST_SUITE_P(Table, LoginPhonePrefix,
                         ::testing::Values(PhoneCase{86, "13800138000", "008613800138000"},
                                           PhoneCase{852, "61234567", "85261234567"},
                                           PhoneCase{1, "5550100", "00015550100"}));

struct EmptyCase {
  const char* name;
  const char* user;
  const char* password;
  const char* message;
};

class LoginEmptyInput : public LoginWindowTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(LoginEmptyInput, ShowsTheMessageSendsNothingAndReturnsToTheInputs) {
  const EmptyCase& c = GetParam();
  type("emailEdit", c.user);
  type("passwordEdit", c.password);
  dialog().show();
  auto seen = testsupport::answerNextMessageBox(QMessageBox::Ok);
  clickSignIn();
  ASSERT_TRUE(waitUntil([&] { return seen->answered; }));
  EXPECT_EQ(seen->title, "login");
  EXPECT_EQ(seen->text, c.message);
  EXPECT_EQ(host_.count("beginSignin"), 0) << "nothing sent";
  EXPECT_FALSE(host_.running);
  EXPECT_FALSE(dialog().loginClicked);
  EXPECT_TRUE(child<QPushButton>("loginButton")->isVisible());
  EXPECT_FALSE(child<QLabel>("loadingLabel")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoginEmptyInput,
    ::testing::Values(EmptyCase{"NoPassword", "a@b.c", "", "Password is empty !!!"},
                      EmptyCase{"PasswordOfSpaces", "a@b.c", "   ", "Password is empty !!!"},
                      EmptyCase{"NoUser", "  ", "pw", "User name is empty !!!"}),
    [](const ::testing::TestParamInfo<EmptyCase>& i) { return std::string(i.param.name); });

TEST_F(LoginWindowTest, DoubleClickSendsOneRequest) {
  type("emailEdit", "a@b.c");
  type("passwordEdit", "pw");
  clickSignIn();
  clickSignIn();
  waitUntil([] { return false; }, 100);
  EXPECT_EQ(host_.count("beginSignin"), 1);
  EXPECT_TRUE(host_.running);
  EXPECT_TRUE(child<QLabel>("loadingLabel")->isVisibleTo(&dialog()));
  EXPECT_FALSE(child<QPushButton>("loginButton")->isVisibleTo(&dialog()));
}

// The loading animation decodes its frames only while it can be seen: the
// dialog accepted (and hidden for the whole signed-in session, as the
// program entry keeps it) leaves it paused, and the inputs given back
// stop it.
TEST_F(LoginWindowTest, TheLoadingAnimationRunsOnlyWhileItIsSeen) {
  type("emailEdit", "a@b.c");
  type("passwordEdit", "pw");
  dialog().show();
  clickSignIn();
  ASSERT_TRUE(child<QLabel>("loadingLabel")->isVisible());
  EXPECT_EQ(dialog().loadingMovie->state(), QMovie::Running);
  dialog().done(1);  // what a sign-in that succeeded does
  EXPECT_NE(dialog().loadingMovie->state(), QMovie::Running);
  dialog().show();  // seen again: it goes on
  EXPECT_EQ(dialog().loadingMovie->state(), QMovie::Running);
  dialog().hideLoginLoading();
  EXPECT_EQ(dialog().loadingMovie->state(), QMovie::NotRunning);
  EXPECT_FALSE(child<QLabel>("loadingLabel")->isVisible());
}

// The cloud gave up on the sign-in (why and after how many tries: the
// window's test against a cloud that never answers, in tests/app).
TEST_F(LoginWindowTest, AFailedSignInGivesTheInputsBackWithTheCloudsMessage) {
  type("emailEdit", "a@b.c");
  type("passwordEdit", "pw");
  dialog().show();
  clickSignIn();
  ASSERT_TRUE(host_.running);
  auto seen = testsupport::answerNextMessageBox(QMessageBox::Ok);
  emit host_.cloud.signinFailed(QString::fromLatin1(CloudClient::kCloudUnreachableText));
  ASSERT_TRUE(waitUntil([&] { return seen->answered; }));
  EXPECT_EQ(seen->title, "login");
  EXPECT_EQ(seen->text, CloudClient::kCloudUnreachableText);
  EXPECT_EQ(host_.count("signinEnded"), 1);
  EXPECT_FALSE(host_.running);
  EXPECT_FALSE(dialog().loginClicked);
  EXPECT_TRUE(child<QPushButton>("loginButton")->isVisible());
  EXPECT_FALSE(child<QLabel>("loadingLabel")->isVisible());
}

TEST_F(LoginWindowTest, RestoresARememberedEmailLogin) {
  remember("a@b.c", "mailpw", "", "", 0, 0);
  EXPECT_EQ(child<QLineEdit>("emailEdit")->text(), "a@b.c");
  EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), "mailpw");
  EXPECT_TRUE(dialog().remeberRestored);
  EXPECT_EQ(dialog().loginMode, 0);
  EXPECT_FALSE(child<QWidget>("phoneInput")->isVisibleTo(&dialog()));
  EXPECT_TRUE(child<QLineEdit>("emailEdit")->isVisibleTo(&dialog()));
  EXPECT_FALSE(child<QPushButton>("countryButton")->isVisibleTo(&dialog()));
  EXPECT_TRUE(host_.rememberOn);
}

TEST_F(LoginWindowTest, RestoresARememberedPhoneLoginWithItsCountry) {
  remember("61234567", "", "61234567", "phonepw", 852, 1);
  EXPECT_EQ(child<QLineEdit>("phoneEdit")->text(), "61234567");
  EXPECT_EQ(child<QLineEdit>("passwordEdit")->text(), "phonepw");
  EXPECT_EQ(child<QLabel>("prefixLabel")->text(), "+852");
  EXPECT_EQ(child<QPushButton>("countryButton")->text(), "Hong Kong");
  EXPECT_TRUE(child<QPushButton>("countryButton")->isVisibleTo(&dialog()));
  EXPECT_TRUE(child<QWidget>("phoneInput")->isVisibleTo(&dialog()));
  EXPECT_EQ(dialog().loginMode, 1);
  EXPECT_EQ(dialog().countryCode, 852);
  // Signing in sends the padded name of the restored country.
  clickSignIn();
  EXPECT_EQ(dialog().getChallenge()->username, "85261234567");
}

TEST_F(LoginWindowTest, RemembermeOffForgetsTheStoredPasswordAndTheLastUser) {
  remember("a@b.c", "mailpw-secret", "", "", 0, 0);
  ASSERT_TRUE(dialog().remeberRestored);
  child<QPushButton>("remeberButton")->click();  // off
  clickSignIn();
  EXPECT_EQ(host_.count("beginSignin"), 1);
  EXPECT_EQ(host_.count("forgetLastUser"), 1);
  EXPECT_EQ(host_.count("rememberSignin"), 0);
  const QString config = readFile(userConfigFilePath("a@b.c"));
  EXPECT_FALSE(config.isEmpty());
  EXPECT_FALSE(config.contains("mailpw-secret")) << config.toStdString();
  // The next dialog starts empty.
  dialog_.reset();
  EXPECT_TRUE(child<QLineEdit>("emailEdit")->text().isEmpty());
  EXPECT_TRUE(child<QLineEdit>("passwordEdit")->text().isEmpty());
}

// Another user is the remembered one: the dialog shows them, remember-me is
// turned off and a different user, who was remembered on an earlier
// sign-in, is typed. Signing in forgets the typed user's stored password
// too, not only the last user's.
TEST_F(LoginWindowTest, RemembermeOffForgetsTheTypedUsersPasswordWhenAnotherIsRemembered) {
  remember("typed@b.c", "typed-secret", "", "", 0, 0);
  remember("last@b.c", "last-secret", "", "", 0, 0);  // the last user now
  ASSERT_EQ(child<QLineEdit>("emailEdit")->text(), "last@b.c");
  child<QPushButton>("remeberButton")->click();  // off
  type("emailEdit", "typed@b.c");
  type("passwordEdit", "typed-now");
  clickSignIn();
  EXPECT_EQ(host_.count("beginSignin"), 1);
  for (const char* user : {"typed@b.c", "last@b.c"}) {
    SCOPED_TRACE(user);
    const QString config = readFile(userConfigFilePath(user));
    EXPECT_FALSE(config.isEmpty());
    EXPECT_FALSE(config.contains("secret")) << config.toStdString();
    EXPECT_FALSE(config.contains("typed-now")) << config.toStdString();
    UserLocalConfig stored;
    ASSERT_TRUE(readConfigFileFromUsername(user, stored));
    EXPECT_EQ(stored.remeberUser, 0);
  }
  EXPECT_EQ(host_.count("forgetLastUser"), 1);
  EXPECT_TRUE(host_.lastUserName.isEmpty());
}

// ---- the country picker ------------------------------------------------------

QStringList shownCountries(CountryCodeWindow& picker) {
  QStringList names;
  for (QPushButton* b : picker.countryButtons) names << b->objectName();
  return names;
}

TEST_F(LoginWindowTest, PickerFiltersCaseInsensitivelyAndDoneNeedsTheWholeName) {
  child<QPushButton>("phoneLoginWayButton")->click();
  CountryCodeWindow picker(&dialog());
  EXPECT_EQ(shownCountries(picker).size(), 6);
  EXPECT_EQ(picker.countryButtons[2]->text(), "China    +86");
  picker.filterEdit.setText("chi");
  EXPECT_EQ(shownCountries(picker), QStringList({"China", "Chile"}));
  picker.filterEdit.setText("  china ");  // the whole name, but not its case
  picker.doneButton.click();
  EXPECT_EQ(dialog().countryCode, 0);
  EXPECT_EQ(child<QLabel>("prefixLabel")->text(), "+ ");
}

TEST_F(LoginWindowTest, PickingACountryButtonThenDoneSelectsIt) {
  child<QPushButton>("phoneLoginWayButton")->click();
  CountryCodeWindow picker(&dialog());
  picker.filterEdit.setText("ng");
  ASSERT_EQ(shownCountries(picker), QStringList({"United Kingdom", "Hong Kong"}));
  picker.countryButtons[1]->click();  // rebuilds the list under the clicked button
  EXPECT_EQ(picker.filterEdit.text(), "Hong Kong");
  EXPECT_EQ(shownCountries(picker), QStringList({"Hong Kong"}));
  QCoreApplication::processEvents();  // the old buttons go now
  picker.doneButton.click();
  EXPECT_EQ(dialog().countryCode, 852);
  EXPECT_EQ(child<QLabel>("prefixLabel")->text(), "+852");
  // The country button names the chosen country.
  EXPECT_EQ(child<QPushButton>("countryButton")->text(), "Hong Kong");
}

TEST_F(LoginWindowTest, TypedFullNameWithBlanksAndCancel) {
  CountryCodeWindow picker(&dialog());
  picker.filterEdit.setText(" United Kingdom ");
  picker.cancelButton.click();
  EXPECT_EQ(dialog().countryCode, 0);
  picker.doneButton.click();
  EXPECT_EQ(dialog().countryCode, 44);
}

TEST_F(LoginWindowTest, PickerWithoutATableShowsNothingAndChangesNothing) {
  window_.countries = nullptr;
  CountryCodeWindow picker(&dialog());
  EXPECT_TRUE(picker.countryButtons.isEmpty());
  picker.filterEdit.setText("China");
  picker.doneButton.click();
  EXPECT_EQ(dialog().countryCode, 0);
}

}  // namespace
