/*
 * Implements the list fixture's helpers around one main window and its device container. SetUp
 * makes the window, sets the shared `mainwindow` pointer, creates the user's folder and its group
 * table, and installs an empty container. The listing helpers swap in a new container and repoint
 * the window at it. buildList waits for the sliced build to finish. The request queries read the
 * fake's call record from a position taken with mark(). TearDown runs pending deletes and the
 * fake's flush before it frees the container and the window.
 */
#include "lists_fixture.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTimer>

#include "device/OneWindowDevice.h"
#include "group_file_rows.h"
#include "sql/group_file.h"
#include "view/QuadWindowCreateWindow.h"

namespace liststest {

// googletest prints a Sent this way in failure messages, for example "A:258".
void PrintTo(const Sent& s, std::ostream* os) { *os << s.sn << ":" << s.msgType; }

void ListsTest::SetUp() {
  CameraLinkTest::SetUp();
  window_ = new MainWindow(nullptr);
  // showsIcon reaches the window through this shared pointer, not through window_.
  mainwindow = window_;
  window_->userName_private_dir = userFolder();
  device_ = std::make_unique<Device>();
  window_->device = device_.get();
  captureLog();
  // What the sign-in dialog makes: the user's folder and its group table.
  ASSERT_TRUE(QDir().mkpath(window_->userName_private_dir));
  // Runs only after mkpath succeeds, because the group table lives inside that folder.
  window_->device_groupInfodb_init();
}

void ListsTest::TearDown() {
  // Groups deleted with their delete button go once the event loop runs.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(fake_tessan::flush());
  QCoreApplication::sendPostedEvents();
  // The window stops pointing at the container before the container is freed.
  window_->device = nullptr;
  device_.reset();
  delete window_;  // its cameras and groups with it
  window_ = nullptr;
  mainwindow = nullptr;
  CameraLinkTest::TearDown();
}

void ListsTest::listDevices(std::initializer_list<Listed> entries) {
  // Assigning frees the previous container; the next line points the window at the new one.
  device_ = deviceListing(entries);
  window_->device = device_.get();
}

void ListsTest::listCameras(const QStringList& ids) {
  device_ = cameraListing(ids);
  window_->device = device_.get();
}

void ListsTest::buildList() {
  emit window_->localPictureLoad_singnal();
  // A long list is made in slices on the event loop.
  ASSERT_TRUE(waitUntil([this] { return !window_->listBuildRunning(); }, 60000));
  deliver();
}

void ListsTest::storeGroup(const QString& name, const QStringList& ids) {
  QuadWindowDevice_local_file_node row;
  row.groupName = name;
  QString* places[] = {&row.device_1, &row.device_2, &row.device_3, &row.device_4};
  // Only the first four ids are stored; the device fields without an id keep their defaults.
  for (int i = 0; i < ids.size() && i < 4; ++i) *places[i] = ids[i];
  ASSERT_TRUE(::device_groupInfodb_insert(window_->userName_private_dir, row));
}

QString ListsTest::groupRows() const {
  return testsupport::groupFileRows(window_->userName_private_dir);
}

int ListsTest::signOut() {
  // QApplication::exec (not a bare event loop): exit() from inside it is
  // over when it returns, and later dialogs run their own loops again.
  QTimer::singleShot(0, window_, &MainWindow::user_singout_Handler);
  // Returns whatever the sign-out handler passes to exit(); the tests expect 1.
  return QApplication::exec();
}

bool ListsTest::inGroupDialog(const std::function<void(QuadWindowCreateWindow&)>& act) {
  bool ran = false;
  QTimer driver;
  // mouseClick below blocks while the dialog runs modally, so this timer fires inside the dialog's
  // loop. `ran` makes `act` run once. If no dialog opens, the click returns at once and `ran`
  // stays false.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QuadWindowCreateWindow*>(QApplication::activeModalWidget());
    if (!d || ran) return;
    ran = true;
    act(*d);
  });
  driver.start(5);
  QTest::mouseClick(window_->createGroupButton, Qt::LeftButton);
  return ran;
}

oneWindowDevice* ListsTest::camera(const QString& id) const {
  return find_oneWindowDevice(window_->oneWindowDevice_list, id);
}

QuadWindowDevice* ListsTest::group(const QString& name) const {
  return find_quadWindowDevice(window_->quadWindowDevice_List, name);
}

void ListsTest::online(const QString& id) {
  fake_tessan::postStatus(id.toStdString(), E_CONN_STATUS_ONLINE);
  deliver();
}

std::vector<Sent> ListsTest::sent(size_t since) const {
  std::vector<Sent> out;
  const std::vector<fake_tessan::Call> all = fake_tessan::calls();
  // A `since` at or past the record's end yields an empty list.
  for (size_t i = since; i < all.size(); ++i) {
    if (all[i].function == "APP_send") out.push_back({all[i].sn, all[i].msgType});
  }
  return out;
}

std::vector<std::string> ListsTest::callsOf(const std::string& function, size_t since) const {
  std::vector<std::string> out;
  const std::vector<fake_tessan::Call> all = fake_tessan::calls();
  for (size_t i = since; i < all.size(); ++i) {
    if (all[i].function == function) out.push_back(all[i].sn);
  }
  return out;
}

bool ListsTest::showsIcon(const QAbstractButton& button, const char* name) {
  const QSize size(38, 38);
  // Both icons are drawn at the same 38×38 size, so the comparison is pixel by pixel.
  const QImage expected = QIcon(mainwindow->picturePath(QLatin1String(name))).pixmap(size).toImage();
  EXPECT_FALSE(expected.isNull()) << "no program picture " << name;
  return button.icon().pixmap(size).toImage() == expected;
}

std::vector<Sent> ListsTest::only(const std::vector<Sent>& all, std::initializer_list<int> types) {
  std::vector<Sent> out;
  for (const Sent& s : all) {
    // Keeps the order of `all`; a type listed twice adds each match twice.
    for (int t : types) {
      if (s.msgType == t) out.push_back(s);
    }
  }
  return out;
}

}  // namespace liststest
