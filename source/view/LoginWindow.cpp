/*
 * A sign-in dialog where the user picks e-mail or phone, enters a name and password, and signs in
 * through the sign-in host's cloud client; phone names carry a country prefix. The constructor
 * builds the scaled widgets, restores the last remembered login, attaches the dialog's two network
 * managers to the cloud client and listens for its signedIn and signinFailed signals.
 * LoginBtnClicked checks the input, fills the challenge this dialog owns and begins the sign-in,
 * then saves or erases the stored login according to remember-me. A success keeps the tokens and
 * ends the dialog with result 1. A failure brings the form back. The destructor detaches all of
 * it.
 */
#include "view/LoginWindow.h"

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QMovie>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>

#include "adapter_hardWare/AdapterHardware.h"
#include "event/shell.h"
#include "event/signin_host.h"
#include "http_command/cloud_client.h"
#include "http_command/cloud_records.h"
#include "util_class/app_paths.h"
#include "util_class/country_prefix.h"
#include "util_class/user_local_config.h"
#include "view/CountryCodeWindow.h"
#include "view/login_form.h"
#include "view/on_screen_movie.h"
#include "view/text_fit.h"

namespace {

// Highlight for the chosen login-way button and for the country button; kBlack marks the way not
// chosen.
const char* const kGreen = "color:#68BF39;border:none";
const char* const kBlack = "color:#000000;border:none";
// The frame turns green while a line edit has focus, matching the phone input's own focus frame.
const char* const kEditStyle =
    "QLineEdit{border:2px solid black;} QLineEdit:focus{border:2px solid rgb(104, 191, 57);}";

// All positions are given in design units of the 640 by 880 dialog and pass through these two
// helpers, which use adapterHardware's scaling for each axis.
int sx(double v) { return adapterHardware.sx(v); }
int sy(double v) { return adapterHardware.sy(v); }

// x and width go through sx, and y and height through sy, so a design box stays in proportion on
// every screen.
void place(QWidget* w, int x, int y, int width, int height) {
  w->setGeometry(sx(x), sy(y), sx(width), sy(height));
}

// The hardware address of the last valid network interface (empty for none).
QString lastInterfaceMac() {
  // Each valid interface overwrites the one before, so the result is the last valid one in Qt's
  // order, not the first.
  QString mac;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (i.isValid()) mac = i.hardwareAddress();
  }
  return mac;
}

}  // namespace

// ---- LoginWindowInput --------------------------------------------------------

namespace {
// The frame of the phone input alone (a bare declaration would also frame
// its label and line edit).
const char* const kInputFrame = "#phoneInput{border:2px solid black;}";
// Set by eventFilter on FocusIn; kInputFrame comes back on FocusOut.
const char* const kInputFrameFocus = "#phoneInput{border:2px solid rgb(104, 191, 57);}";
}  // namespace

LoginWindowInput::LoginWindowInput(int width, int height) : QWidget(nullptr) {
  // This name is what the #phoneInput selectors in both frame styles match. Without it, neither
  // frame would be drawn.
  setObjectName("phoneInput");
  // A plain QWidget subclass paints no style-sheet background or border unless this attribute is
  // set.
  setAttribute(Qt::WA_StyledBackground);
  setContentsMargins(0, 0, 0, 0);
  setStyleSheet(kInputFrame);
  layout.setContentsMargins(0, 0, 0, 0);
  resize(width, height);
  // The edit is as tall as the whole input, so its text centres in the frame.
  lineEdit.setFixedHeight(height);
  lineEdit.setTextMargins(5, 5, 5, 5);
  // Transparent, or the edit (as high as the input) would paint over the frame.
  lineEdit.setStyleSheet("border:none;background:transparent");
  setLayout(&layout);
  layout.addWidget(&prefixLabel);
  layout.addWidget(&lineEdit);
  prefixLabel.setText("+ ");
  prefixLabel.setContentsMargins(10, 0, 0, 0);
  prefixLabel.setStyleSheet("border:none");
  // Focus events of the label and the edit come to eventFilter, so focus on either part recolours
  // the frame of the whole input.
  layout.installEventFilter(this);
  lineEdit.installEventFilter(this);
  prefixLabel.installEventFilter(this);
}

void LoginWindowInput::setPrefixText(QString text) { prefixLabel.setText(text); }

// Focus in or out on any watched child swaps the frame style. The event is then passed on
// unchanged, so typing and focus keep working.
bool LoginWindowInput::eventFilter(QObject* obj, QEvent* event) {
  if (event->type() == QEvent::FocusIn) setStyleSheet(kInputFrameFocus);
  if (event->type() == QEvent::FocusOut) setStyleSheet(kInputFrame);
  return QObject::eventFilter(obj, event);
}

// ---- LoginWindow -------------------------------------------------------------

LoginWindow::LoginWindow() : QDialog(nullptr), challenge(std::make_unique<Challenge>()) {
  // Widgets must exist before the steps below set their text, icons and visibility.
  buildWidgets();
  setWindowTitle(shell().programTitle());
  // E-mail is the default; readUserPwdInfile may replace it with the remembered mode.
  loginMode = kLoginByEmail;
  // A placeholder name until a remembered or picked country replaces it.
  showCountryName(QStringLiteral("country"));
  readUserPwdInfile();
  setFixedSize(sx(640), sy(880));

  connect(loginButton, SIGNAL(clicked()), this, SLOT(LoginBtnClicked()));
  // Both managers' replies go to handlers that only forward them to the cloud client, which parses
  // them.
  connect(&challengeManager, SIGNAL(finished(QNetworkReply*)), this,
          SLOT(HTTP_challengeHander(QNetworkReply*)));
  connect(&signinManager, SIGNAL(finished(QNetworkReply*)), this,
          SLOT(HTTP_signinHander(QNetworkReply*)));
  connect(remeberButton, SIGNAL(clicked()), this, SLOT(remeberButton_Hander()));
  connect(countryButton, SIGNAL(clicked()), this, SLOT(countryButton_Hander()));
  connect(emailLoginWayButton, SIGNAL(clicked()), this, SLOT(emailLoginWayButton_Hander()));
  connect(phoneLoginWayButton, SIGNAL(clicked()), this, SLOT(phoneLoginWayButton_Hander()));

  // Once attached, the cloud client sends its challenge and sign-in requests through this dialog's
  // managers. The destructor must therefore abandon the sign-in before the managers go.
  CloudClient& cloud = signinHost().signinCloud();
  cloud.attachManager(CloudCall::Challenge, &challengeManager);
  cloud.attachManager(CloudCall::Signin, &signinManager);
  // The tokens stay reachable through getTokenInfo after done(1) ends exec with result 1.
  connect(&cloud, &CloudClient::signedIn, this, [this](Signin* tokens) {
    tokenInfo = tokens;
    done(1);
  });
  connect(&cloud, &CloudClient::signinFailed, this, &LoginWindow::signinFailed);

  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Starting mode from what the configuration restored.
  const UserLocalConfig* stored = signinHost().storedLogin();
  // The stored login chooses the mode: phone only when it says phone, e-mail otherwise or when
  // nothing is stored.
  const bool phone = stored && stored->loginMode == kLoginByPhone;
  showMode(phone ? kLoginByPhone : kLoginByEmail);
  QPalette pal = palette();
  pal.setBrush(QPalette::Window, QBrush(Qt::white));
  setPalette(pal);
}

LoginWindow::~LoginWindow() {
  qDebug() << "_______ ~LoginWindow";
  // Nothing of this dialog's sign-in runs on after it: no reply reaches a
  // half-destroyed dialog, no resend uses its managers.
  challengeManager.disconnect(this);
  signinManager.disconnect(this);
  signinHost().signinCloud().abandonSignin();
  // The challenge object belongs to this dialog, so the host is told to drop any hold on it before
  // unique_ptr frees it.
  signinHost().releaseChallenge(challenge.get());
  if (loadingShown) loadingShown->stop();
}

void LoginWindow::buildWidgets() {
  loginButton = new QPushButton(this);
  welcomeLabel = new QLabel(this);
  logoLabel = new QLabel(this);
  remeberLabel = new QLabel(this);
  remeberButton = new QPushButton(this);
  phoneLoginWayButton = new QPushButton(this);
  loadingLabel = new QLabel(this);
  loadingMovie = std::make_unique<QMovie>();
  emailEdit = new QLineEdit(this);
  passwordEdit = new QLineEdit(this);
  countryButton = new QPushButton(this);
  emailLoginWayButton = new QPushButton(this);
  // Made without a parent, then handed to the dialog, which then owns and deletes it like the
  // other widgets.
  phoneInput = new LoginWindowInput(sx(512), sy(88));
  phoneInput->setParent(this);

  // Object names used by style sheets such as #phoneInput and kept for lookup by name; phoneEdit
  // and prefixLabel name the input's own children.
  const std::pair<QObject*, const char*> names[] = {
      {loginButton, "loginButton"},         {welcomeLabel, "welcomeLabel"},
      {logoLabel, "logoLabel"},             {remeberLabel, "remeberLabel"},
      {remeberButton, "remeberButton"},     {phoneLoginWayButton, "phoneLoginWayButton"},
      {loadingLabel, "loadingLabel"},       {emailEdit, "emailEdit"},
      {passwordEdit, "passwordEdit"},       {countryButton, "countryButton"},
      {emailLoginWayButton, "emailLoginWayButton"}, {phoneInput, "phoneInput"},
      {&phoneInput->lineEdit, "phoneEdit"}, {&phoneInput->prefixLabel, "prefixLabel"}};
  for (const auto& n : names) n.first->setObjectName(n.second);

  emailEdit->setClearButtonEnabled(true);
  passwordEdit->setClearButtonEnabled(true);
  phoneInput->lineEdit.setClearButtonEnabled(true);
  phoneInput->resize(sx(512), sy(88));
  // The phone input and the e-mail edit share one place; showMode shows just one of them.
  phoneInput->move(sx(64), sy(375));
  phoneInput->lineEdit.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  phoneInput->lineEdit.setPlaceholderText("username");
  emailEdit->resize(sx(512), sy(88));
  emailEdit->move(sx(64), sy(375));
  emailEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  emailEdit->setPlaceholderText("username");
  // Both start hidden; the showMode call in the constructor shows the one for the starting mode.
  phoneInput->hide();
  emailEdit->hide();
  emailEdit->setStyleSheet(kEditStyle);
  passwordEdit->setStyleSheet(kEditStyle);

  QFont font;
  font.setWeight(50);
  font.setPixelSize(sx(28));
  countryButton->setFont(font);
  place(countryButton, 399, 45, 175, 32);
  countryButton->setStyleSheet(kGreen);

  logoLabel->resize(sx(114), sy(96));
  logoLabel->move(sx(263), sy(80));
  logoLabel->setPixmap(QPixmap::fromImage(
      QImage(app_paths::picture("ic_logo.png"))
          .scaled(sx(114), sy(96), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));

  font.setWeight(75);
  font.setPixelSize(sx(32));
  welcomeLabel->setFont(font);
  place(welcomeLabel, 0, 200, 640, 45);
  welcomeLabel->setText("Welcome to Orvanta");
  welcomeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  welcomeLabel->setStyleSheet("color:#223239;");

  font.setWeight(50);
  font.setPixelSize(sx(24));
  emailLoginWayButton->setFont(font);
  place(emailLoginWayButton, 64, 282, 64, 32);
  // fitButton gets the text and a starting pixel size of sx(24); showCountryName passes its own
  // name and size the same way.
  text_fit::fitButton(*emailLoginWayButton, QStringLiteral("Email"), sx(24));
  phoneLoginWayButton->setFont(font);
  place(phoneLoginWayButton, 407, 282, 169, 32);
  text_fit::fitButton(*phoneLoginWayButton, QStringLiteral("Phone number"), sx(24));

  passwordEdit->resize(sx(512), sy(80));
  passwordEdit->move(sx(64), sy(487));
  passwordEdit->setEchoMode(QLineEdit::Password);
  passwordEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  passwordEdit->setPlaceholderText("password");

  font.setPixelSize(sx(28));
  loginButton->setFont(font);
  place(loginButton, 64, 655, 512, 80);
  loginButton->setText("Sign in");
  loginButton->setStyleSheet("background-color:#68BF39;color:#FFFFFF;border:none");

  remeberButton->resize(sx(32), sy(32));
  remeberButton->move(sx(66), sy(769));
  remeberButton->setIconSize(QSize(sx(32), sy(32)));
  remeberButton->setStyleSheet("border:none");
  setRememberIcon(false);

  QFont pointFont;
  pointFont.setWeight(50);
  // setPointSize takes only positive sizes. If a very small scale makes sx(24) zero, the clamp
  // keeps it at 1.
  pointFont.setPointSize(std::max(1, sx(24)));
  remeberLabel->setFont(pointFont);
  place(remeberLabel, 113, 765, 313, 32);
  remeberLabel->setText("remember me");
  remeberLabel->setAlignment(Qt::AlignVCenter);

  const int w = sx(640);
  // The height follows the width in a 512:240 ratio whatever the scale. For example, a width of
  // 640 gives 640 * 240 / 512 = 300.
  const int h = w * 240 / 512;
  loadingLabel->setGeometry(0, sy(375), w, h);
  loadingMovie->setFileName(app_paths::picture("login.gif"));
  loadingMovie->setScaledSize(QSize(w, h));
  loadingLabel->setMovie(loadingMovie.get());
  loadingLabel->hide();
  // From here on, loadingShown plays and stops the loading picture; the destructor also stops it.
  loadingShown = std::make_unique<OnScreenMovie>(*loadingLabel, *loadingMovie);
}

void LoginWindow::setRememberIcon(bool selected) {
  // The icon follows the remember flag: the selected picture when it is on, the unselected one
  // when it is off.
  remeberButton->setIcon(QIcon(app_paths::picture(
      selected ? "icon_remeber_selected.png" : "icon_remeber_unselected.png")));
  remeberButton->setIconSize(QSize(sx(32), sy(32)));
  remeberButton->setStyleSheet("border:none");
}

QList<int> LoginWindow::countryCodes() const {
  // Empty when the shell has no country table, so later membership checks then fail for every
  // code.
  QList<int> codes;
  if (const CountryCodeList* table = shell().countryTable()) {
    for (const CountryCode* c : *table) codes << c->code;
  }
  return codes;
}

void LoginWindow::readUserPwdInfile() {
  SigninHost& host = signinHost();
  // Each dialog starts with remember-me off, unless the last user's login
  // says otherwise.
  host.setRemember(false);
  const QString userName = host.lastUser();
  if (userName.isEmpty()) {
    qDebug() << "lastLogin not rember userName and passWord ";
    return;
  }
  const UserLocalConfig* config = host.openUser(userName);
  if (!config) return;
  // restoreLogin picks out the mode, the names, the password and the country from the config,
  // checking the country against the table's codes.
  const RestoredLogin r = restoreLogin(*config, countryCodes());
  countryCode = r.countryCode;
  host.setRemember(r.remembered);
  // The country code is kept even for a user who isn't remembered, but no name or password is
  // filled in.
  if (!r.remembered) return;
  loginMode = r.mode;
  passwordEdit->setText(r.password);
  if (r.mode == kLoginByPhone) {
    phoneInput->lineEdit.setText(r.phoneUserName);
    // A negative countryIndex means the stored code is not in the table; the default prefix and
    // country name then stay.
    if (r.countryIndex >= 0) {
      phoneInput->setPrefixText(r.prefixText);
      showCountryName(shell().countryTable()->at(r.countryIndex)->en);
    }
  } else {
    emailEdit->setText(r.emailUserName);
  }
  remeberRestored = true;
  setRememberIcon(true);
}

Challenge* LoginWindow::getChallenge() { return challenge.get(); }

// Null until the cloud client signals signedIn.
Signin* LoginWindow::getTokenInfo() { return tokenInfo; }

void LoginWindow::showMode(int mode) {
  const bool phone = mode == kLoginByPhone;
  countryButton->setVisible(phone);
  emailLoginWayButton->setStyleSheet(phone ? kBlack : kGreen);
  phoneLoginWayButton->setStyleSheet(phone ? kGreen : kBlack);
  phoneInput->setVisible(phone);
  emailEdit->setVisible(!phone);
  // Stored here, so the button, the input check and hideLoginLoading all follow the mode on
  // screen.
  loginMode = mode;
}

void LoginWindow::emailLoginWayButton_Hander() {
  // While a sign-in runs, switching ways is ignored, so the mode can't change under a running
  // request.
  if (signinHost().signinRunning()) return;
  showMode(kLoginByEmail);
  if (const UserLocalConfig* c = signinHost().storedLogin()) {
    emailEdit->setText(c->emailUserName);
    passwordEdit->setText(c->emailPassWord);
  }
}

void LoginWindow::phoneLoginWayButton_Hander() {
  if (signinHost().signinRunning()) return;
  showMode(kLoginByPhone);
  if (const UserLocalConfig* c = signinHost().storedLogin()) {
    if (countryCodes().contains(c->countryCode)) {
      // The prefix changes only for a stored code found in the table; otherwise the current prefix
      // stays.
      phoneInput->setPrefixText(countryPrefixText(c->countryCode));
    }
    phoneInput->lineEdit.setText(c->phoneUserName);
    passwordEdit->setText(c->phonePassWord);
  }
}

void LoginWindow::UserEditPhoneTextChanged_Handler(QString) {}

void LoginWindow::countryButton_Hander() {
  // Countries can be picked only in phone mode and only while no sign-in runs.
  if (signinHost().signinRunning()) return;
  if (loginMode != kLoginByPhone) {
    qDebug() << "countryButton_Hander: e-mail mode";
    return;
  }
  CountryCodeWindow picker(this);
  picker.exec();
}

void LoginWindow::setCountry(int code, const QString& englishName) {
  phoneInput->setPrefixText(countryPrefixText(code));
  countryCode = code;
  // An empty name keeps the country name already shown; the prefix and code change all the same.
  if (!englishName.isEmpty()) showCountryName(englishName);
}

void LoginWindow::showCountryName(const QString& name) {
  // Country names are long and the button is not: smaller, or cut.
  text_fit::fitButton(*countryButton, name, sx(28));
}

void LoginWindow::remeberButton_Hander() {
  SigninHost& host = signinHost();
  host.setRemember(!host.remember());
  setRememberIcon(host.remember());
  // No plain-text password stays behind once the user said "don't remember".
  if (!host.remember()) forgetPasswords(host.lastUser());
}

void LoginWindow::forgetPasswords(const QString& user) {
  // A file that is there and keeps its passwords: the user is told.
  if (!forgetStoredPasswords(user) && QFile::exists(userConfigFilePath(user)))
    signinHost().storedLoginNotSaved(user);
}

void LoginWindow::showLoginLoading() {
  // The loading picture takes the inputs' place; the country button and title widgets stay
  // visible.
  loadingShown->play();
  for (QWidget* w : {static_cast<QWidget*>(emailEdit), static_cast<QWidget*>(phoneInput),
                     static_cast<QWidget*>(passwordEdit),
                     static_cast<QWidget*>(emailLoginWayButton),
                     static_cast<QWidget*>(phoneLoginWayButton),
                     static_cast<QWidget*>(loginButton), static_cast<QWidget*>(remeberLabel),
                     static_cast<QWidget*>(remeberButton)}) {
    w->hide();
  }
}

void LoginWindow::hideLoginLoading() {
  loadingShown->stop();
  passwordEdit->show();
  // Only the input of the current mode comes back, so a mode switch made earlier still holds.
  emailEdit->setVisible(loginMode != kLoginByPhone);
  phoneInput->setVisible(loginMode == kLoginByPhone);
  for (QWidget* w : {static_cast<QWidget*>(emailLoginWayButton),
                     static_cast<QWidget*>(phoneLoginWayButton),
                     static_cast<QWidget*>(loginButton), static_cast<QWidget*>(remeberLabel),
                     static_cast<QWidget*>(remeberButton)}) {
    w->show();
  }
}

void LoginWindow::appendCountryCodePrefix(int code, QString& out) {
  out += countryCodePrefix(code, countryCodes());
}

void LoginWindow::LoginBtnClicked() {
  showLoginLoading();
  SigninHost& host = signinHost();
  // Either guard stops a second sign-in from a repeated click while one is still running.
  if (host.signinRunning()) {
    qDebug() << "loginButton clicked already , wait ";
    return;
  }
  if (loginClicked) {
    qDebug() << "login button clicked already wait for a moment";
    return;
  }
  loginClicked = true;
  macText = lastInterfaceMac();
  challenge->username.clear();
  challenge->password.clear();

  // checkLoginInput returns a message for bad input and otherwise the challenge name, the
  // password, the user name and the phone prefix.
  const LoginInput in = checkLoginInput(loginMode, emailEdit->text(), phoneInput->lineEdit.text(),
                                        passwordEdit->text(), countryCode, countryCodes());
  if (!in.message.isEmpty()) {
    // Resetting the flag before the message box lets the user correct the input and click again.
    loginClicked = false;
    QMessageBox::information(this, "login", in.message, QMessageBox::Ok);
    hideLoginLoading();
    return;
  }
  challenge->username = in.challengeName;
  challenge->password = in.password;
  QString user = in.userName;
  if (loginMode == kLoginByPhone) qDebug() << "userNameCoutryCode :" << in.prefix;
  qDebug() << "this login way:" << loginMode;
  qDebug() << "this login name:" << challenge->username;

  // From here the host counts the sign-in as running until signinEnded, so the mode and country
  // handlers ignore clicks meanwhile.
  host.beginSignin(user);

  // Without remember-me, this user becomes the last user no longer and any stored passwords go.
  if (!host.remember()) {
    host.forgetLastUser();
    forgetPasswords(user);
    return;
  }
  UserLocalConfig login;
  // Only the chosen way's name and password are filled in; the other way's fields stay empty in
  // this record.
  login.loginMode = loginMode;
  if (loginMode == kLoginByPhone) {
    login.phoneUserName = user;
    login.phonePassWord = in.password;
  } else {
    login.emailUserName = user;
    login.emailPassWord = in.password;
  }
  login.countryCode = countryCode;
  login.remeberUser = 1;
  host.rememberSignin(user, login);
}

void LoginWindow::signinFailed(const QString& message) {
  // The host is told first, so the running guards are lifted before the user can act on the
  // message.
  signinHost().signinEnded();
  QMessageBox::information(this, "login", message, QMessageBox::Ok);
  hideLoginLoading();
  // The flag is cleared last, so LoginBtnClicked accepts a new attempt only once the form is back.
  loginClicked = false;
}

void LoginWindow::HTTP_challenge(QString username, QString macText) {
  signinHost().signinCloud().requestChallenge(username, macText);
}

void LoginWindow::HTTP_challengeHander(QNetworkReply* reply) {
  signinHost().signinCloud().challengeReply(reply);
}

void LoginWindow::HTTP_signin(Challenge*) { signinHost().signinCloud().requestSignin(); }

void LoginWindow::HTTP_signinHander(QNetworkReply* reply) { signinHost().signinCloud().signinReply(reply); }
