/*
 * Stands in for the main window during a test. Each overridden Shell member adds an Asked entry to
 * a locked record, and the members that change something also forward to a PlayArea built over the
 * fake's own fields. Forwarding goes through route, which runs the work at once on the GUI thread
 * or posts it there through toGuiThread_, and does nothing when routeToViews is false. The
 * play-area widget and its grid are made on first use, and the destructor detaches the views so
 * they outlive the fake.
 */
#include "fake_shell.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>

#include "device/OneWindowDevice.h"
#include "event/play_view_icons.h"
#include "sql/group_file.h"

namespace testsupport {

// override_ is declared last, so the fake is put in place only after the record, the play area and
// area_ exist, and it is taken out first on destruction.
FakeShell::FakeShell() : override_(*this) {}

FakeShell::~FakeShell() {
  // The views belong to their cameras: they leave the play area, not die with it.
  if (playArea_)
    for (QWidget* view : playArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      view->hide();
      view->setParent(nullptr);
    }
}

std::vector<FakeShell::Asked> FakeShell::asked() const { return record_.all(); }

std::vector<FakeShell::Asked> FakeShell::asked(const QString& what) const { return record_.of(what); }

int FakeShell::count(const QString& what) const { return record_.count(what); }

void FakeShell::forget() { record_.clear(); }

void FakeShell::note(Asked a) { record_.note(std::move(a)); }

void FakeShell::route(std::function<void()> call) {
  if (!routeToViews) return;
  // On the GUI thread the call runs before the notice returns, so a test sees its effect at once;
  // from any other thread it is posted through toGuiThread_ and runs later.
  if (QThread::currentThread() == toGuiThread_.thread())
    call();
  else
    toGuiThread_.post(std::move(call));
}

void FakeShell::setSaveFolders(const SaveFolders& f) {
  // As the window keeps them: the chosen folders change, the user's stays.
  folders.root = f.root;
  folders.picture = f.picture;
  folders.video = f.video;
  note(Asked(QStringLiteral("setSaveFolders")));
}

QWidget* FakeShell::playArea() {
  // grid_ stays null until this first call; the grid is a child of the widget, so it is destroyed
  // with playArea_.
  if (!playArea_) {
    playArea_ = std::make_unique<QWidget>();
    grid_ = new QGridLayout(playArea_.get());
  }
  return playArea_.get();
}

void FakeShell::showInPlayArea(QWidget* view) {
  Asked a(QStringLiteral("showInPlayArea"));
  a.object = view;
  note(a);
  // Makes sure the grid exists before area_.show runs.
  playArea();
  route([this, view] { area_.show(view); });
}

void FakeShell::setPlayViewIcon(const QString& deviceId, int iconType, bool state) {
  note(Asked(QStringLiteral("setPlayViewIcon"), deviceId, QString(), iconType, state));
  route([this, deviceId, iconType, state] { area_.setCameraIcon(deviceId, iconType, state); });
}

void FakeShell::setGroupPlayViewIcon(const QString& groupName, const QString& deviceId, int iconType,
                                     bool state) {
  note(Asked(QStringLiteral("setGroupPlayViewIcon"), deviceId, groupName, iconType, state));
  route([this, groupName, deviceId, iconType, state] { area_.setGroupIcon(groupName, deviceId, iconType, state); });
}

void FakeShell::playGroupCamera(const QString& groupName, const QString& deviceId) {
  // Only recorded; nothing is routed, even with routeToViews set.
  note(Asked(QStringLiteral("playGroupCamera"), deviceId, groupName));
}

void FakeShell::playRequest(int kind, const QString& groupName, const QString& deviceId) {
  note(Asked(QStringLiteral("playRequest"), deviceId, groupName, kind));
}

void FakeShell::groupCreateAdd(QuadWindowDevice_local_file_node& row, QList<QString>& deviceIds) {
  // The ids are joined into deviceId, so {"A","B"} gives "A,B". Adding the name to groupNames
  // makes groupCreateExistingNames report it from here on.
  note(Asked(QStringLiteral("groupCreateAdd"), deviceIds.join(QLatin1Char(',')), row.groupName));
  groupsAdded << row;
  groupNames << row.groupName;
}

void FakeShell::notifyCameraState(const QString& deviceId, int state) {
  note(Asked(QStringLiteral("notifyCameraState"), deviceId, QString(), state));
  route([this, deviceId, state] {
    // The camera is looked up when the call runs, not when the notice came, so a camera no longer
    // in `cameras` by then is skipped.
    if (oneWindowDevice* camera = find_oneWindowDevice(cameras, deviceId)) camera->update_p2pState(state);
  });
}

void FakeShell::notifyStopPlay(const QString& deviceId) {
  note(Asked(QStringLiteral("notifyStopPlay"), deviceId));
  route([this, deviceId] {
    oneWindowDevice* camera = find_oneWindowDevice(cameras, deviceId);
    if (!camera) return;
    camera->avideo_stop_play();
    area_.setCameraIcon(deviceId, E_ICON_PLAY, false);
  });
}

void FakeShell::notifyRecordState(const QString& deviceId, bool recording) {
  note(Asked(QStringLiteral("notifyRecordState"), deviceId, QString(), 0, recording));
  route([this, deviceId, recording] {
    if (find_oneWindowDevice(cameras, deviceId)) area_.setCameraIcon(deviceId, E_ICON_RECORD, recording);
  });
}

void FakeShell::notifyGroupIcon(const QString& groupName, const QString& deviceId, int iconType, bool state) {
  note(Asked(QStringLiteral("notifyGroupIcon"), deviceId, groupName, iconType, state));
  route([this, groupName, deviceId, iconType, state] { area_.setGroupIcon(groupName, deviceId, iconType, state); });
}

void FakeShell::notifyGroupDeleted(const QString& groupName) {
  note(Asked(QStringLiteral("notifyGroupDeleted"), QString(), groupName));
}

void FakeShell::notifySignOut() { note(Asked(QStringLiteral("notifySignOut"))); }

void FakeShell::notifyStoredFileRefused(StoredFileNotices::Notice notice) {
  note(Asked(QStringLiteral("notifyStoredFileRefused"), QString(), QString(), int(notice)));
}

}  // namespace testsupport
