// The dialogs' world without the main window: a window of the test's own
// (testsupport::FakeShell) signed in as "alice" (her private folder in a
// scratch data folder, the program's title, an application configuration
// the test can fill), the build's program folder (pictures), and a user
// menu naming her. What a dialog hands the window is in the fake's record
// and fields (folders, the group rows). Opened URLs are caught (file, http,
// https, and the schemes a hostile configuration could carry) instead of
// reaching a desktop.
#pragma once

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

#include "fake_shell.h"
#include "http_command/cloud_records.h"
#include "program_folders.h"
#include "sql/user_files.h"
#include "view/UserWindow.h"

namespace dialogtest {

// Receives the URLs the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSchemes[] = {"file", "http", "https", "javascript", "data", "ftp"};
  UrlCatcher() {
    for (const char* scheme : kSchemes) {
      QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
  }
  ~UrlCatcher() override {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }
};

class SignedInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders_.valid());
    window_ = std::make_unique<testsupport::FakeShell>();
    window_->title = QStringLiteral("Orvanta Cloud");
    window_->appConfig = &appConfig_;
    const QString user = QStringLiteral("alice");
    window_->folders.userFolder = userPrivate_dir_init(user);
    menu_ = std::make_unique<UserWindow>();
    menu_->set_userName(user);
  }
  void TearDown() override {
    menu_.reset();
    window_.reset();
  }

  QString dataPath(const QString& name) const { return folders_.dataPath(name); }

  // The rows the window was handed to store in group.dat, as the sqlite3
  // shell prints that file ("a|b|c|d|e", one a line).
  QString groupRows() const {
    QString rows;
    for (const QuadWindowDevice_local_file_node& r : window_->groupsAdded)
      rows += QStringList{r.groupName, r.device_1, r.device_2, r.device_3, r.device_4}.join('|') + "\n";
    return rows;
  }

  testsupport::ProgramFolders folders_;
  std::unique_ptr<testsupport::FakeShell> window_;
  std::unique_ptr<UserWindow> menu_;
  App_config appConfig_;
  UrlCatcher urls_;
};

}  // namespace dialogtest
