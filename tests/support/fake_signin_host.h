// A sign-in host of the test's own in place of the main window
// (event/signin_host.h): what the sign-in dialog asks of the window's
// books, without the window. Plain fields for what the dialog reads, and a
// record of every change it is asked for, in order:
//
//   testsupport::FakeSigninHost host;     // put in place while it lives
//   host.lastUserName = "a@b.c";
//   host.login = stored;                  // what openUser and storedLogin give
//   ...
//   EXPECT_EQ(host.count("beginSignin"), 1);
//
// It keeps its books as the window keeps them: beginSignin sets `running`,
// signinEnded clears it; setRemember sets `rememberOn`; rememberSignin makes
// the user the last one (`lastUserName`), forgetLastUser forgets it. It
// writes nothing and sends nothing: `cloud` is a cloud client of its own
// (its entry answers nothing), for the dialog's requests and the signals
// a test emits in the cloud's place.
//
// GUI thread only.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "asked_record.h"
#include "event/signin_host.h"
#include "http_command/cloud_client.h"
#include "util_class/user_local_config.h"

namespace testsupport {

class FakeSigninHost : public SigninHost {
 public:
  // One thing the host was asked, by the name of the SigninHost member.
  struct Asked {
    explicit Asked(QString what_ = {}, QString user_ = {}) : what(std::move(what_)), user(std::move(user_)) {}
    QString what;  // "beginSignin", "rememberSignin", "setRemember", ...
    QString user;
    UserLocalConfig login;                 // rememberSignin's
    bool flag = false;                     // setRemember's
    const Challenge* challenge = nullptr;  // releaseChallenge's
  };

  // Put in place of the main window (SigninHostOverride) while it lives.
  FakeSigninHost();
  ~FakeSigninHost() override;

  // ---- the books ----
  bool running = false;
  CloudClient cloud;
  QString lastUserName;
  std::optional<UserLocalConfig> login;  // none: nothing stored for the user
  bool rememberOn = false;

  // ---- what it was asked ----
  std::vector<Asked> asked() const { return record_.all(); }
  std::vector<Asked> asked(const QString& what) const { return record_.of(what); }
  int count(const QString& what) const { return record_.count(what); }
  void forget() { record_.clear(); }

  // ---- SigninHost ----
  bool signinRunning() const override { return running; }
  CloudClient& signinCloud() override { return cloud; }
  QString lastUser() override { return lastUserName; }
  const UserLocalConfig* openUser(const QString& user) override;
  const UserLocalConfig* storedLogin() const override { return login ? &*login : nullptr; }
  bool remember() const override { return rememberOn; }
  void setRemember(bool on) override;
  void beginSignin(const QString& user) override;
  void signinEnded() override;
  void rememberSignin(const QString& user, const UserLocalConfig& remembered) override;
  void storedLoginNotSaved(const QString& user) override;
  void forgetLastUser() override;
  void releaseChallenge(const Challenge* challenge) override;

 private:
  AskedRecord<Asked> record_;
  SigninHostOverride override_;
};

}  // namespace testsupport
