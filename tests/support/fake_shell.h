// A window of the test's own in place of the main window (event/shell.h):
// the one-page answer to "what does a camera, a play view or a dialog ask
// of the window?". Plain fields for what the window is read for, and a
// record of every change and notice it is asked for, in order, so a test
// can say "the camera asked the window to show its play view once":
//
//   testsupport::FakeShell window;            // put in place while it lives
//   window.cameras << camera;
//   ...
//   EXPECT_EQ(window.count("showInPlayArea"), 1);
//
// What the main window does with a change or notice that the camera's and
// the views' own code then rely on, the fake does too, with the window's
// own play area (event/play_area.h) over the fake's fields, on the GUI
// thread as the window's queued signals do it (at once when asked there):
//   showInPlayArea          the view goes into the play area's grid
//                           (playArea(), a plain widget a test may show);
//   setPlayViewIcon, notifyRecordState, notifyStopPlay, setGroupPlayViewIcon,
//   notifyGroupIcon         the buttons of the camera's view or group cell;
//   notifyCameraState       back to the camera (update_p2pState);
//   notifyStopPlay          the camera's play stops (avideo_stop_play).
// `routeToViews = false` records only. Like the window, it keeps what it is
// handed: setSaveFolders the chosen folders (`folders`; the user's folder
// stays), groupCreateAdd the row (`groupsAdded`, what the window stores in
// group.dat) and the group's name (`groupNames`: taken from then on).
//
// Threads: the notices may come from any thread (the record has its lock);
// everything else is for the GUI thread.
#pragma once

#include <QGridLayout>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "asked_record.h"
#include "device/gui_calls.h"
#include "event/play_area.h"
#include "event/play_state.h"
#include "event/shell.h"

namespace testsupport {

class FakeShell : public Shell {
 public:
  // One thing the window was asked, by the name of the Shell member.
  struct Asked {
    explicit Asked(QString what_ = {}, QString deviceId_ = {}, QString groupName_ = {}, int number_ = 0,
                   bool flag_ = false)
        : what(std::move(what_)),
          deviceId(std::move(deviceId_)),
          groupName(std::move(groupName_)),
          number(number_),
          flag(flag_) {}
    QString what;  // "notifyCameraState", "showInPlayArea", "setPlayViewIcon", ...
    QString deviceId;
    QString groupName;
    int number = 0;  // a state, an icon type, a play request's kind, a notice
    bool flag = false;  // an icon's or a recording's state
    const QObject* object = nullptr;  // showInPlayArea's view
  };

  // Put in place of the main window (ShellOverride) while it lives.
  FakeShell();
  ~FakeShell() override;

  // ---- what the window is read for ----
  int playState = E_MAINWINDOW_NOT_PLAYING;
  SaveFolders folders;  // also what setSaveFolders keeps
  QList<oneWindowDevice*> cameras;
  QList<QuadWindowDevice*> groups;
  Device* records = nullptr;
  const App_config* appConfig = nullptr;
  CloudClient* cloud = nullptr;
  const CountryCodeList* countries = nullptr;
  QString title;
  QList<GroupCamera> groupCameras;
  QStringList groupNames;  // also the names groupCreateAdd adds
  // The rows groupCreateAdd was handed, in order.
  QList<QuadWindowDevice_local_file_node> groupsAdded;
  bool routeToViews = true;

  // The widget whose grid the views asked into the play area go into.
  QWidget* playArea();

  // ---- what it was asked ----
  std::vector<Asked> asked() const;
  std::vector<Asked> asked(const QString& what) const;
  int count(const QString& what) const;
  void forget();

  // ---- Shell ----
  int playAreaState() const override { return playState; }
  SaveFolders saveFolders() const override { return folders; }
  const QList<oneWindowDevice*>& cameraList() const override { return cameras; }
  Device* deviceRecords() const override { return records; }
  const App_config* appConfiguration() const override { return appConfig; }
  CloudClient* cloudClient() override { return cloud; }
  const CountryCodeList* countryTable() const override { return countries; }
  QString programTitle() const override { return title; }
  void setSaveFolders(const SaveFolders& f) override;
  void showInPlayArea(QWidget* view) override;
  void setPlayViewIcon(const QString& deviceId, int iconType, bool state) override;
  void setGroupPlayViewIcon(const QString& groupName, const QString& deviceId, int iconType, bool state) override;
  void playGroupCamera(const QString& groupName, const QString& deviceId) override;
  void playRequest(int kind, const QString& groupName, const QString& deviceId) override;
  QList<GroupCamera> groupCreateCameras() const override { return groupCameras; }
  QStringList groupCreateExistingNames() const override { return groupNames; }
  void groupCreateAdd(QuadWindowDevice_local_file_node& row, QList<QString>& deviceIds) override;
  void notifyCameraState(const QString& deviceId, int state) override;
  void notifyStopPlay(const QString& deviceId) override;
  void notifyRecordState(const QString& deviceId, bool recording) override;
  void notifyGroupIcon(const QString& groupName, const QString& deviceId, int iconType, bool state) override;
  void notifyGroupDeleted(const QString& groupName) override;
  void notifySignOut() override;
  void notifyStoredFileRefused(StoredFileNotices::Notice notice) override;

 private:
  void note(Asked a);
  // `route` on the GUI thread (at once when this is it), while the fake
  // lives and routes at all.
  void route(std::function<void()> call);

  AskedRecord<Asked> record_;
  GuiCalls toGuiThread_;  // queued calls die with the fake
  std::unique_ptr<QWidget> playArea_;
  QGridLayout* grid_ = nullptr;  // playArea_'s, once made
  PlayArea area_{playState, grid_, cameras, groups};
  ShellOverride override_;
};

}  // namespace testsupport
