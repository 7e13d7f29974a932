/*
 * Stores fetched thumbnails on one worker thread, started by the first job it queues. store()
 * queues a job under the mutex unless the bytes waiting would pass maxWaitingBytes_, in which case
 * it answers at once with a refusal. run() takes jobs in order, saves and scales each outside the
 * lock, and posts its result through answers_; the callback runs only while its context object
 * still exists. The shared instance is made on first use and deleted by a Qt post routine.
 */
#include "device/thumbnail_store.h"

#include <pthread.h>

#include <QCoreApplication>

#include <utility>

#include "device/thumbnail_file.h"

namespace {

ThumbnailStore* sharedStore = nullptr;

void dropSharedStore() {
  delete sharedStore;
  sharedStore = nullptr;
}

}  // namespace

ThumbnailStore::ThumbnailStore(qint64 maxWaitingBytes)
    : maxWaitingBytes_(maxWaitingBytes), answers_(std::make_unique<GuiCalls>()) {}

ThumbnailStore::~ThumbnailStore() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Jobs still queued are dropped here without any answer.
  jobs_.clear();
  // The answers not delivered yet go with their queue.
  answers_.reset();
}

ThumbnailStore& ThumbnailStore::shared() {
  if (!sharedStore) {
    sharedStore = new ThumbnailStore;
    // Qt calls post routines when the application object is destroyed, so the shared store ends
    // with it.
    qAddPostRoutine(dropSharedStore);
  }
  return *sharedStore;
}

void ThumbnailStore::store(const QString& path, const QByteArray& bytes, const QSize& tileSize,
                           QObject* context, Done done) {
  Job job{path, bytes, tileSize, QPointer<QObject>(context), std::move(done)};
  qint64 waiting = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting = waitingBytes_;
    // With a limit of 100 and 60 waiting, a body of 40 is taken and one of 41 refused; a body
    // above the limit is refused even when nothing waits.
    if (waiting + bytes.size() <= maxWaitingBytes_) {
      waitingBytes_ += bytes.size();
      jobs_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread(&ThumbnailStore::run, this);
      // One worker takes the jobs, so waking one waiter is enough.
      wake_.notify_one();
      return;
    }
  }
  Result refused;
  refused.why = QStringLiteral("%1 bytes of thumbnails wait to be stored already").arg(waiting);
  deliver(std::move(job), std::move(refused));
}

ThumbnailStore::Result ThumbnailStore::make(const Job& job) {
  Result r;
  QImage picture;
  r.stored = thumbnail_file::save(job.path, job.bytes, &r.why, &r.notStored, &picture);
  if (!r.stored) return r;
  r.version = listPictureVersion(job.path);
  r.tile = listPictureScaled(picture, job.tileSize);
  return r;
}

void ThumbnailStore::deliver(Job job, Result result) {
  answers_->post([context = std::move(job.context), done = std::move(job.done), result = std::move(result)] {
    // A destroyed context (null QPointer) or an empty callback drops the answer.
    if (context && done) done(result);
  });
}

void ThumbnailStore::run() {
  pthread_setname_np(pthread_self(), "thumbnails");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (stop_) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    // Read before the body is cleared, so waitingBytes_ later falls by exactly what store() added.
    const qint64 bytes = job.bytes.size();
    Result result = make(job);
    job.bytes = QByteArray();
    deliver(std::move(job), std::move(result));
    lock.lock();
    // Lowered only after the answer is posted, so the bound also counts the body being saved.
    waitingBytes_ -= bytes;
  }
}
