// A signed-in main window for the tests of the window's side of its
// dialogs: scratch data folder, the build's program folder (pictures), a
// user menu naming the user "alice", her private folder and group table.
#pragma once

#include <gtest/gtest.h>

#include "group_file_rows.h"
#include "mainwindow.h"
#include "program_folders.h"
#include "view/UserWindow.h"

namespace apptest {

class SignedInWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders_.valid());
    window_ = new MainWindow(nullptr);
    mainwindow = window_;
    menu_ = new UserWindow;
    window_->userWindow = menu_;
    QString user = QStringLiteral("alice");
    menu_->set_userName(user);
    window_->userPrivate_dir_init(user);
    window_->device_groupInfodb_init();
  }
  void TearDown() override {
    window_->userWindow = nullptr;
    delete menu_;
    delete window_;
    mainwindow = nullptr;
  }

  QString dataPath(const QString& name) const { return folders_.dataPath(name); }

  // The rows of group.dat as the sqlite3 shell prints them ("a|b|c|d|e").
  QString groupRows() const { return testsupport::groupFileRows(window_->userName_private_dir); }

  testsupport::ProgramFolders folders_;
  MainWindow* window_ = nullptr;
  UserWindow* menu_ = nullptr;
};

}  // namespace apptest
