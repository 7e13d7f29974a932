// MainWindow as the Shell of the rest of the program (event/shell.h): the
// reads, the play area (event/play_area.h, also behind the window's play and
// icon slots), the calls of its slots, group creation (event/group_list.h)
// and the notices that become its signals.
#include <QDebug>

#include "device/OneWindowDevice.h"
#include "device/QuadWindowDevice.h"
#include "mainwindow.h"

Shell& shell() {
  if (Shell* put = ShellOverride::current()) return *put;
  return mainwindow ? static_cast<Shell&>(*mainwindow) : shellStandIn();
}

SigninHost& signinHost() {
  if (SigninHost* put = SigninHostOverride::current()) return *put;
  return *mainwindow;
}

// Copies the four folders the window holds at the moment of the call.
SaveFolders MainWindow::saveFolders() const {
  SaveFolders folders;
  folders.userFolder = userName_private_dir;
  folders.root = rootSavePath;
  folders.picture = pictureSavePath;
  folders.video = videoSavePath;
  return folders;
}

// The file is written before the window's own paths change, and the writer takes its paths by
// non-const reference, hence the copy. A refused write is told to the user inside
// writeConfigFileAVideoinfo, and the paths below change all the same.
void MainWindow::setSaveFolders(const SaveFolders& folders) {
  SaveFolders written = folders;
  writeConfigFileAVideoinfo(written.root, written.video, written.picture);
  rootSavePath = folders.root;
  pictureSavePath = folders.picture;
  videoSavePath = folders.video;
}

void MainWindow::showInPlayArea(QWidget* view) { playArea_.show(view); }

// A direct call of the play view's icon slot, so the change is made before this returns, with no
// queued signal.
void MainWindow::setPlayViewIcon(const QString& deviceId, int iconType, bool state) {
  oneWindow_playWindow_icon_change_Handler(deviceId, iconType, state);
}

void MainWindow::setGroupPlayViewIcon(const QString& groupName, const QString& deviceId, int iconType,
                                      bool state) {
  quadWindow_playWindow_icon_change_Handler(groupName, deviceId, iconType, state);
}

void MainWindow::playGroupCamera(const QString& groupName, const QString& deviceId) {
  quadWindowPlay_video_Handler(groupName, deviceId);
}

// Only kinds 1 and 4 lead anywhere; for example, kind 2 falls through both tests and nothing
// plays.
void MainWindow::playRequest(int kind, const QString& groupName, const QString& deviceId) {
  if (kind == 1) oneWindowPlay_video_Handler(groupName, deviceId);
  else if (kind == 4) quadWindowPlay_video_Handler(groupName, deviceId);
}

// One entry per camera tile, in list order, each holding the tile's device id and shown name.
QList<GroupCamera> MainWindow::groupCreateCameras() const {
  QList<GroupCamera> cameras;
  for (const oneWindowDevice* camera : oneWindowDevice_list) cameras.append({camera->deviceId, camera->deviceName});
  return cameras;
}

QStringList MainWindow::groupCreateExistingNames() const { return groupList_.names(); }

// A refused add is told as GroupNotSaved, but the update signal is emitted either way, so the
// group list is drawn again after a failure too.
void MainWindow::groupCreateAdd(QuadWindowDevice_local_file_node& row, QList<QString>& deviceIds) {
  if (!groupList_.add(row, deviceIds, userName_private_dir))
    notifyStoredFileRefused(StoredFileNotices::Notice::GroupNotSaved);
  emit quadWindow_devicelistUpdate();
}

// ---- the play area's slots ----

void MainWindow::oneWindowPlay_video_Handler(QString groupName, QString deviceid) {
  // The play area does all the work; this slot only passes the names on.
  playArea_.playCamera(groupName, deviceid);
}

void MainWindow::quadWindowPlay_video_Handler(QString groupName, QString deviceid) {
  playArea_.playGroup(groupName, deviceid);
}

void MainWindow::oneWindow_playWindow_icon_change_Handler(QString deviceId, int iconType, bool state) {
  playArea_.setCameraIcon(deviceId, iconType, state);
}

void MainWindow::quadWindow_playWindow_icon_change_Handler(QString groupName, QString deviceId, int iconType,
                                                           bool state) {
  playArea_.setGroupIcon(groupName, deviceId, iconType, state);
}

// The notices only emit signals; the lists' slots then find the camera by its id on the GUI thread
// and drop a report whose id matches no tile.
void MainWindow::notifyCameraState(const QString& deviceId, int state) {
  emit update_device_state(deviceId, state);
}

void MainWindow::notifyStopPlay(const QString& deviceId) { emit device_stop_play(deviceId); }

void MainWindow::notifyRecordState(const QString& deviceId, bool recording) {
  emit device_change_record_picture_state(deviceId, recording);
}

void MainWindow::notifyGroupIcon(const QString& groupName, const QString& deviceId, int iconType,
                                 bool state) {
  emit quadWindow_playWindow_icon_change(groupName, deviceId, iconType, state);
}

void MainWindow::notifyGroupDeleted(const QString& groupName) { emit delete_quadDevice(groupName); }

void MainWindow::notifySignOut() { emit user_singout(); }
