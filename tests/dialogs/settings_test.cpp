// The settings dialog against a window of the test's own: a chosen folder
// is handed to the window as root, Photo and Video and shown in the label,
// a cancelled choice hands nothing, the chooser starts in the folder the
// window has; "Go check" makes the folder and hands it to the desktop
// (caught here) as a file URL. What the window does with the folders
// (config.json, the next sign-in) is the window's test (tests/app).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "dialogs_fixture.h"
#include "modal_driver.h"
#include "util_class/user_local_config.h"
#include "view/SetWindow.h"

namespace {

using Settings = dialogtest::SignedInWindow;

TEST_F(Settings, AChosenFolderIsHandedToTheWindowAsRootPhotoAndVideo) {
  const QString d = dataPath("My \"Downloads\" it's");
  ASSERT_TRUE(QDir().mkpath(d));
  SetWindow dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("setting"));
  // The label's whole text is its tool tip (what it shows may be cut short
  // of the "Change" button).
  EXPECT_EQ(dialog.folderLabel.toolTip(), " " + window_->folders.userFolder);
  QString startedIn;
  EXPECT_TRUE(testsupport::chooseFolder(dialog.changeButton, d, &startedIn));
  EXPECT_EQ(startedIn + "/", window_->folders.userFolder) << "nothing chosen yet";

  EXPECT_EQ(window_->count("setSaveFolders"), 1);
  EXPECT_EQ(window_->folders.root, d);
  EXPECT_EQ(window_->folders.picture, d + "/Photo");
  EXPECT_EQ(window_->folders.video, d + "/Video");
  EXPECT_EQ(dialog.folderLabel.toolTip(), d);
  EXPECT_FALSE(QFileInfo::exists(d + "/Photo")) << "made only when needed";

  // A settings dialog opened then shows the chosen folder and starts there.
  SetWindow again;
  again.show();
  EXPECT_EQ(again.folderLabel.toolTip(), " " + d);
  EXPECT_TRUE(testsupport::chooseFolder(again.changeButton, QString(), &startedIn));
  EXPECT_EQ(startedIn, d);
}

TEST_F(Settings, CancelChangesNothing) {
  window_->folders.root = dataPath("before");
  window_->folders.picture = dataPath("before/Photo");
  SetWindow dialog;
  dialog.show();
  EXPECT_TRUE(testsupport::chooseFolder(dialog.changeButton, QString()));
  EXPECT_EQ(window_->count("setSaveFolders"), 0);
  EXPECT_EQ(window_->folders.root, dataPath("before"));
  EXPECT_EQ(window_->folders.picture, dataPath("before/Photo"));
  EXPECT_TRUE(window_->folders.video.isEmpty());
  EXPECT_EQ(dialog.folderLabel.toolTip(), " " + dataPath("before"));
  EXPECT_FALSE(QFileInfo::exists(userConfigFilePath(QStringLiteral("alice"))));
}

TEST_F(Settings, GoCheckMakesTheFolderAndOpensIt) {
  const QString odd = dataPath("a b/it's \"here\" #1?/");
  const struct {
    const char* what;
    QPushButton SetWindow::*button;
    QString* setting;
    QString value;
    QString opened;
  } cases[] = {
      {"photo", &SetWindow::photoCheckButton, &window_->folders.picture, odd + "Photo",
       odd + "Photo"},
      {"video", &SetWindow::videoCheckButton, &window_->folders.video, odd + "Video",
       odd + "Video"},
      // Nothing chosen: the folders where snapshots and records land.
      {"default photo", &SetWindow::photoCheckButton, &window_->folders.picture, QString(),
       window_->folders.userFolder + "snapshot"},
      {"default video", &SetWindow::videoCheckButton, &window_->folders.video, QString(),
       window_->folders.userFolder + "record"},
  };
  for (const auto& c : cases) {
    *c.setting = c.value;
    SetWindow dialog;
    urls_.opened.clear();
    (dialog.*c.button).click();
    EXPECT_TRUE(QFileInfo(c.opened).isDir()) << c.what;
    ASSERT_EQ(urls_.opened.size(), 1) << c.what;
    EXPECT_EQ(urls_.opened[0].scheme(), QStringLiteral("file")) << c.what;
    EXPECT_EQ(urls_.opened[0].toLocalFile(), c.opened) << c.what;
    // A second look at an existing folder opens it again.
    (dialog.*c.button).click();
    EXPECT_EQ(urls_.opened.size(), 2) << c.what;
  }
}

}  // namespace
