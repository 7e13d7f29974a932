// The program's folders for a widget test while this lives: a scratch data
// folder (CAMVIEWER_DATA_DIR, removed at the end) and the build's program
// folder with its pictures (CAMVIEWER_PROGRAM_DIR). The including test
// defines CAMVIEWER_TEST_PROGRAM_DIR.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ProgramFolders {
 public:
  ProgramFolders() {
    qputenv("CAMVIEWER_DATA_DIR", data_.path().toUtf8());
    qputenv("CAMVIEWER_PROGRAM_DIR", QByteArray(CAMVIEWER_TEST_PROGRAM_DIR));
  }
  ~ProgramFolders() {
    qunsetenv("CAMVIEWER_DATA_DIR");
    qunsetenv("CAMVIEWER_PROGRAM_DIR");
  }
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;

  bool valid() const { return data_.isValid(); }
  // `name` in the data folder.
  QString dataPath(const QString& name) const { return data_.path() + "/" + name; }

 private:
  QTemporaryDir data_;
};

}  // namespace testsupport
