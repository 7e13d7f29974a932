// The tile thumbnails the cloud serves, stored and made ready for the lists
// off the GUI thread. A downloaded body goes to one worker thread, which
// checks that it is a picture and stores it (thumbnail_file::save: a
// temporary file, flushed to disk, renamed over the old one), then scales
// the decoded picture to the tile's size (listPictureScaled) and notes the
// version of the file it wrote. The answer comes back on the GUI thread,
// where the tile only hands the picture to the lists' cache
// (keepListPicture) and puts it on its label. A list of 200 cameras whose
// thumbnails arrive together so costs the GUI thread no decoding, scaling
// or waiting for the disk.
//
// Jobs run one at a time in the order they were given: the last body given
// for a file is the one the file keeps. The bodies waiting are bounded
// (maxWaitingBytes, counted until their job is done): a body beyond the
// bound is not stored, and said so like a refused body (the tile keeps the
// picture it shows).
//
// Threads: store() and the destructor on the thread the store was made on
// (the GUI thread); `done` runs there too, by a queued call, once per job,
// and never once `context` is gone or the store is destroyed. The worker
// touches only its job's own data and the file; it starts with the first
// job and the destructor stops it: the job in hand is finished, the jobs
// still waiting are dropped. shared() is the program's store, destroyed
// with the application object.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "device/gui_calls.h"
#include "view/list_picture.h"

class ThumbnailStore {
 public:
  struct Result {
    bool stored = false;
    QString why;                 // not stored: the reason
    bool notStored = false;      // a picture the file system did not take
    QImage tile;                 // stored: the picture scaled to the tile size
    ListPictureVersion version;  // stored: the file as written
  };
  using Done = std::function<void(const Result&)>;

  static constexpr qint64 kMaxWaitingBytes = 64 * 1024 * 1024;

  explicit ThumbnailStore(qint64 maxWaitingBytes = kMaxWaitingBytes);
  ~ThumbnailStore();
  ThumbnailStore(const ThumbnailStore&) = delete;
  ThumbnailStore& operator=(const ThumbnailStore&) = delete;

  // Stores `bytes` at `path` and scales the picture to `tileSize`; `done`
  // is called with the outcome on this thread unless `context` (not null)
  // has gone by then.
  void store(const QString& path, const QByteArray& bytes, const QSize& tileSize, QObject* context,
             Done done);

  static ThumbnailStore& shared();

 private:
  struct Job {
    QString path;
    QByteArray bytes;
    QSize tileSize;
    QPointer<QObject> context;
    Done done;
  };
  void run();
  void deliver(Job job, Result result);
  static Result make(const Job& job);

  const qint64 maxWaitingBytes_;
  std::unique_ptr<GuiCalls> answers_;  // lives on the store's thread: the answers run there
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  qint64 waitingBytes_ = 0;
  bool stop_ = false;
  std::thread thread_;
};
