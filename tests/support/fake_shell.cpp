#include "fake_shell.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "device/OneWindowDevice.h"
#include "sql/group_file.h"

namespace testsupport {

FakeShell::FakeShell() : override_(*this) {}

FakeShell::~FakeShell() {
  // The views belong to their cameras: they leave the play area, not die with it.
  if (playArea_)
    for (QWidget* view : playArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      view->hide();
      view->setParent(nullptr);
    }
}

std::vector<FakeShell::Asked> FakeShell::asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

std::vector<FakeShell::Asked> FakeShell::asked(const QString& what) const {
  std::vector<Asked> out;
  for (const Asked& a : asked())
    if (a.what == what) out.push_back(a);
  return out;
}

int FakeShell::count(const QString& what) const { return int(asked(what).size()); }

void FakeShell::forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  asked_.clear();
}

void FakeShell::note(Asked a) {
  std::lock_guard<std::mutex> lock(mutex_);
  asked_.push_back(std::move(a));
}

void FakeShell::toCamera(const QString& deviceId, void (*call)(oneWindowDevice*, int), int value) {
  if (!routeToCameras) return;
  const auto deliver = [this, deviceId, call, value] {
    if (oneWindowDevice* camera = find_oneWindowDevice(cameras, deviceId)) call(camera, value);
  };
  if (QThread::currentThread() == context_.thread())
    deliver();
  else
    QMetaObject::invokeMethod(&context_, deliver, Qt::QueuedConnection);
}

void FakeShell::setSaveFolders(const SaveFolders& f) {
  folders = f;
  note(Asked(QStringLiteral("setSaveFolders")));
}

QWidget* FakeShell::playArea() {
  if (!playArea_) {
    playArea_ = std::make_unique<QWidget>();
    new QVBoxLayout(playArea_.get());
  }
  return playArea_.get();
}

void FakeShell::showInPlayArea(QWidget* view) {
  Asked a(QStringLiteral("showInPlayArea"));
  a.object = view;
  note(a);
  QLayout* layout = playArea()->layout();
  if (view && layout->indexOf(view) < 0) layout->addWidget(view);
}

void FakeShell::setPlayViewIcon(const QString& deviceId, int iconType, bool state) {
  note(Asked(QStringLiteral("setPlayViewIcon"), deviceId, QString(), iconType, state));
}

void FakeShell::setGroupPlayViewIcon(const QString& groupName, const QString& deviceId, int iconType,
                                     bool state) {
  note(Asked(QStringLiteral("setGroupPlayViewIcon"), deviceId, groupName, iconType, state));
}

void FakeShell::playGroupCamera(const QString& groupName, const QString& deviceId) {
  note(Asked(QStringLiteral("playGroupCamera"), deviceId, groupName));
}

void FakeShell::playRequest(int kind, const QString& groupName, const QString& deviceId) {
  note(Asked(QStringLiteral("playRequest"), deviceId, groupName, kind));
}

void FakeShell::groupCreateAdd(QuadWindowDevice_local_file_node& row, QList<QString>& deviceIds) {
  note(Asked(QStringLiteral("groupCreateAdd"), deviceIds.join(QLatin1Char(',')), row.groupName));
}

void FakeShell::notifyCameraState(const QString& deviceId, int state) {
  note(Asked(QStringLiteral("notifyCameraState"), deviceId, QString(), state));
  toCamera(deviceId, [](oneWindowDevice* camera, int s) { camera->update_p2pState(s); }, state);
}

void FakeShell::notifyStopPlay(const QString& deviceId) {
  note(Asked(QStringLiteral("notifyStopPlay"), deviceId));
  toCamera(deviceId, [](oneWindowDevice* camera, int) { camera->avideo_stop_play(); }, 0);
}

void FakeShell::notifyRecordState(const QString& deviceId, bool recording) {
  note(Asked(QStringLiteral("notifyRecordState"), deviceId, QString(), 0, recording));
}

void FakeShell::notifyGroupIcon(const QString& groupName, const QString& deviceId, int iconType, bool state) {
  note(Asked(QStringLiteral("notifyGroupIcon"), deviceId, groupName, iconType, state));
}

void FakeShell::notifyGroupDeleted(const QString& groupName) {
  note(Asked(QStringLiteral("notifyGroupDeleted"), QString(), groupName));
}

void FakeShell::notifySignOut() { note(Asked(QStringLiteral("notifySignOut"))); }

void FakeShell::notifyStoredFileRefused(StoredFileNotices::Notice notice) {
  note(Asked(QStringLiteral("notifyStoredFileRefused"), QString(), QString(), int(notice)));
}

}  // namespace testsupport
