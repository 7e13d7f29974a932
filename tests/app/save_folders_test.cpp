// The main window's download folders: what the settings dialog hands it
// (setSaveFolders) is kept, written into the signed-in user's config.json
// and read back when the sign-in dialog opens the user at the next start,
// where a settings dialog shows it and starts there; the settings button
// opens a fresh dialog each time, showing the window's folder (the user's
// private folder while none is chosen).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>

#include "modal_driver.h"
#include "signed_in_window.h"
#include "util_class/save_folders.h"
#include "util_class/user_local_config.h"
#include "view/LoginWindow.h"
#include "view/SetWindow.h"

namespace {

class WindowFolders : public apptest::SignedInWindow {
 protected:
  QJsonObject configFile() const {
    QFile file(userConfigFilePath(QStringLiteral("alice")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
  }
};

TEST_F(WindowFolders, KeptWrittenAndReadBackAtTheNextSignIn) {
  const QString d = dataPath("My \"Downloads\" it's");
  ASSERT_TRUE(QDir().mkpath(d));
  window_->setSaveFolders(saveFoldersUnder(d));

  const SaveFolders kept = window_->saveFolders();
  EXPECT_EQ(kept.root, d);
  EXPECT_EQ(kept.picture, d + "/Photo");
  EXPECT_EQ(kept.video, d + "/Video");
  const QJsonObject file = configFile();
  EXPECT_EQ(file.value("rootSavePath").toString(), d);
  EXPECT_EQ(file.value("pictureSavePath").toString(), d + "/Photo");
  EXPECT_EQ(file.value("videoSavePath").toString(), d + "/Video");
  EXPECT_FALSE(QFileInfo::exists(d + "/Photo")) << "made only when needed";

  // The next start: a fresh main window restores the folders when the
  // sign-in dialog reads the remembered user's file.
  QString alice = QStringLiteral("alice");
  window_->userName_loginWriteToLocalFile(alice);
  MainWindow next;
  mainwindow = &next;
  {
    LoginWindow login;
    const SaveFolders read = next.saveFolders();
    EXPECT_EQ(read.root, d);
    EXPECT_EQ(read.picture, d + "/Photo");
    EXPECT_EQ(read.video, d + "/Video");
  }
  // ...and a settings dialog opened then shows the chosen folder and starts there.
  {
    SetWindow again;
    again.show();
    EXPECT_EQ(again.folderLabel.toolTip(), " " + d);
    QString startedIn;
    EXPECT_TRUE(testsupport::chooseFolder(again.changeButton, QString(), &startedIn));
    EXPECT_EQ(startedIn, d);
  }
  mainwindow = window_;
}

TEST_F(WindowFolders, TheSettingsButtonOpensAFreshDialogEachTime) {
  for (const QString& root : {QString(), dataPath("first"), dataPath("second")}) {
    SaveFolders chosen;  // only the root is shown
    chosen.root = root;
    window_->setSaveFolders(chosen);
    QString shown;
    QPointer<SetWindow> seen;
    auto ran = testsupport::onNextModal<SetWindow>([&](SetWindow* d) {
      seen = d;
      shown = d->folderLabel.toolTip();
      d->close();
    });
    window_->setingButton->click();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(seen.isNull()) << "freed when it closed";
    EXPECT_EQ(shown, " " + (root.isEmpty() ? window_->userName_private_dir : root));
  }
}

}  // namespace
