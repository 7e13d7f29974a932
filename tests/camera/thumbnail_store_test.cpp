// The thumbnails stored off the GUI thread: a picture is written whole and
// comes back scaled to the tile, with the version of the file written, on
// the thread that asked; refused bodies are said so and leave the old file;
// the jobs for one file keep their order; nothing is answered to a context
// that has gone or by a store that has gone; the bodies waiting are bounded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include "device/thumbnail_store.h"
#include "picture_bytes.h"
#include "wait_until.h"

namespace {

using cameratest::jpegOf;
using cameratest::readAll;
using cameratest::waitUntil;

// The answers one test receives, with the thread each came on.
struct Answers {
  std::vector<ThumbnailStore::Result> results;
  std::vector<int> order;  // the job numbers in the order answered
  bool allOnTheAskingThread = true;
  ThumbnailStore::Done take(int job = 0) {
    return [this, job](const ThumbnailStore::Result& r) {
      results.push_back(r);
      order.push_back(job);
      allOnTheAskingThread = allOnTheAskingThread && QThread::currentThread() == qApp->thread();
    };
  }
};

constexpr int kWaitMs = 60000;

TEST(ThumbnailStore, APictureIsStoredWholeAndComesBackScaledToTheTile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/device_picture/Door.jpeg";
  const QByteArray body = jpegOf(Qt::red);
  ThumbnailStore store;
  QObject context;
  Answers answers;
  store.store(path, body, QSize(40, 20), &context, answers.take());
  ASSERT_TRUE(waitUntil([&] { return !answers.results.empty(); }, kWaitMs));
  const ThumbnailStore::Result& r = answers.results.front();
  ASSERT_TRUE(r.stored) << r.why.toStdString();
  EXPECT_TRUE(answers.allOnTheAskingThread);
  EXPECT_EQ(readAll(path), body);
  EXPECT_EQ(r.tile.size(), QSize(40, 20));
  const QColor middle = r.tile.pixelColor(20, 10);
  EXPECT_GT(middle.red(), 200);
  EXPECT_LT(middle.green(), 60);
  EXPECT_EQ(r.version, listPictureVersion(path));
  EXPECT_NE(r.version.inode, 0);
  // Once only.
  for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
  EXPECT_EQ(answers.results.size(), 1u);
}

TEST(ThumbnailStore, ARefusedBodyIsSaidSoAndTheOldFileStays) {
  const struct {
    const char* name;
    QByteArray body;
    bool folderBlocked;  // a file stands where the pictures' folder goes
    bool notStored;      // a picture the file system did not take
  } cases[] = {
      {"no picture", QByteArray("<html>503 Service Unavailable</html>"), false, false},
      {"empty", QByteArray(), false, false},
      {"cut short", jpegOf(Qt::green).left(40), false, false},
      {"no folder for it", jpegOf(Qt::green), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/device_picture";
    const QString path = folder + "/Door.jpeg";
    ThumbnailStore store;
    QObject context;
    Answers answers;
    const QByteArray old = jpegOf(Qt::blue);
    if (c.folderBlocked) {
      QFile blocker(folder);
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
      store.store(path, old, QSize(40, 20), &context, answers.take());
    }
    store.store(path, c.body, QSize(40, 20), &context, answers.take());
    const size_t expected = c.folderBlocked ? 1 : 2;
    ASSERT_TRUE(waitUntil([&] { return answers.results.size() == expected; }, kWaitMs));
    const ThumbnailStore::Result& r = answers.results.back();
    EXPECT_FALSE(r.stored);
    EXPECT_FALSE(r.why.isEmpty());
    EXPECT_EQ(r.notStored, c.notStored);
    EXPECT_TRUE(r.tile.isNull());
    if (!c.folderBlocked) {
      EXPECT_EQ(readAll(path), old);
    }
  }
}

TEST(ThumbnailStore, TheJobsForOneFileAreDoneInTheirOrderAndTheLastBodyStays) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/device_picture/Door.jpeg";
  ThumbnailStore store;
  QObject context;
  Answers answers;
  constexpr int kJobs = 12;
  std::vector<QByteArray> bodies;
  for (int i = 0; i < kJobs; ++i) bodies.push_back(jpegOf(QColor(i * 20, 255 - i * 20, 0)));
  for (int i = 0; i < kJobs; ++i) store.store(path, bodies[size_t(i)], QSize(40, 20), &context, answers.take(i));
  ASSERT_TRUE(waitUntil([&] { return answers.results.size() == size_t(kJobs); }, kWaitMs));
  std::vector<int> inOrder;
  for (int i = 0; i < kJobs; ++i) inOrder.push_back(i);
  EXPECT_EQ(answers.order, inOrder);
  EXPECT_EQ(readAll(path), bodies.back());
  EXPECT_EQ(answers.results.back().version, listPictureVersion(path));
}

// A camera that goes (sign-out) before its picture is ready: its file is
// written, but nothing is answered to it.
TEST(ThumbnailStore, NothingIsAnsweredToAContextThatHasGone) {
  QTemporaryDir dir;
  ThumbnailStore store;
  Answers gone, living;
  auto camera = std::make_unique<QObject>();
  store.store(dir.path() + "/a.jpeg", jpegOf(Qt::red), QSize(40, 20), camera.get(), gone.take());
  camera.reset();
  QObject other;
  // Answered after the first (one worker, in order).
  store.store(dir.path() + "/b.jpeg", jpegOf(Qt::red), QSize(40, 20), &other, living.take());
  ASSERT_TRUE(waitUntil([&] { return !living.results.empty(); }, kWaitMs));
  EXPECT_TRUE(gone.results.empty());
  EXPECT_TRUE(QFile::exists(dir.path() + "/a.jpeg"));
}

TEST(ThumbnailStore, NothingIsAnsweredOnceTheStoreHasGone) {
  QTemporaryDir dir;
  QObject context;
  Answers answers;
  {
    ThumbnailStore store;
    for (int i = 0; i < 20; ++i)
      store.store(dir.path() + QStringLiteral("/%1.jpeg").arg(i), jpegOf(Qt::red), QSize(40, 20), &context,
                  answers.take(i));
  }
  for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
  EXPECT_TRUE(answers.results.empty());
}

// The bodies waiting are bounded: one that would take them past the bound
// is not stored (nothing is written), and said so; one within it is.
TEST(ThumbnailStore, ABodyBeyondTheBoundIsNotStored) {
  QTemporaryDir dir;
  const QByteArray small = jpegOf(Qt::red, 8, 8), big = jpegOf(Qt::red, 256, 144);
  ASSERT_LT(small.size(), big.size());
  ThumbnailStore store(big.size() - 1);
  QObject context;
  Answers answers;
  store.store(dir.path() + "/big.jpeg", big, QSize(40, 20), &context, answers.take(0));
  ASSERT_TRUE(waitUntil([&] { return answers.results.size() == 1; }, kWaitMs));
  EXPECT_FALSE(answers.results[0].stored);
  EXPECT_FALSE(answers.results[0].notStored);
  EXPECT_TRUE(answers.results[0].why.contains("wait")) << answers.results[0].why.toStdString();
  EXPECT_FALSE(QFile::exists(dir.path() + "/big.jpeg"));
  store.store(dir.path() + "/small.jpeg", small, QSize(40, 20), &context, answers.take(1));
  ASSERT_TRUE(waitUntil([&] { return answers.results.size() == 2; }, kWaitMs));
  EXPECT_TRUE(answers.results[1].stored) << answers.results[1].why.toStdString();
  EXPECT_TRUE(answers.allOnTheAskingThread);
}

}  // namespace
