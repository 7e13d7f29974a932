/*
 * Records each change the sign-in dialog asks of the window and updates the matching plain field.
 * Every member notes one Asked entry, and openUser answers from `login` whichever user is named.
 */
#include "fake_signin_host.h"

namespace testsupport {

// override_ is declared last, so the host is put in place only after cloud and the record exist.
FakeSigninHost::FakeSigninHost() : cloud(QStringLiteral("https://127.0.0.1:9")), override_(*this) {}

FakeSigninHost::~FakeSigninHost() = default;

const UserLocalConfig* FakeSigninHost::openUser(const QString& user) {
  record_.note(Asked(QStringLiteral("openUser"), user));
  return storedLogin();
}

void FakeSigninHost::setRemember(bool on) {
  rememberOn = on;
  Asked a(QStringLiteral("setRemember"));
  a.flag = on;
  record_.note(a);
}

void FakeSigninHost::beginSignin(const QString& user) {
  running = true;
  record_.note(Asked(QStringLiteral("beginSignin"), user));
}

void FakeSigninHost::signinEnded() {
  running = false;
  record_.note(Asked(QStringLiteral("signinEnded")));
}

void FakeSigninHost::rememberSignin(const QString& user, const UserLocalConfig& remembered) {
  lastUserName = user;
  Asked a(QStringLiteral("rememberSignin"), user);
  // `login` is left as it was, so storedLogin still gives the earlier value.
  a.login = remembered;
  record_.note(a);
}

void FakeSigninHost::storedLoginNotSaved(const QString& user) {
  record_.note(Asked(QStringLiteral("storedLoginNotSaved"), user));
}

void FakeSigninHost::forgetLastUser() {
  lastUserName.clear();
  record_.note(Asked(QStringLiteral("forgetLastUser")));
}

void FakeSigninHost::releaseChallenge(const Challenge* challenge) {
  Asked a(QStringLiteral("releaseChallenge"));
  a.challenge = challenge;
  record_.note(a);
}

}  // namespace testsupport
