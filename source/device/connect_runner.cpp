/*
 * Runs the cameras' device-link connects on one worker thread, while ConnectTurns decides which
 * camera goes next and how many run at once. ask() keeps a camera's inputs and queues it, and
 * starts the worker when needed; reported(), forget(), expiry and refused calls end turns and wake
 * the worker. Each pass of the worker first expires overlong turns, then takes the next camera and
 * calls connect_ outside the lock, or else breaks a lower running turn for a waiting Now or Back
 * camera. inCall_ names the cameras whose call runs unlocked, so forget() and close() can wait on
 * wake_ until theirs has returned. close() hands its breaks to threads of their own, and open()
 * and the destructor join them.
 */
#include "device/connect_runner.h"

#include <pthread.h>

#include <QDebug>

#include <chrono>
#include <system_error>
#include <vector>

#include "Tessan.h"
#include "device/camera_requests.h"
#include "http_command/log_mask.h"
#include "util_class/steady_ms.h"

// A null clock falls back to steadyMs; ConnectTurns raises an atOnce below 1 to 1.
ConnectRunner::ConnectRunner(Connect connect, Break breakConnect, int atOnce, Clock clock)
    : connect_(std::move(connect)),
      break_(std::move(breakConnect)),
      clock_(clock ? std::move(clock) : Clock(steadyMs)),
      turns_(atOnce) {}

ConnectRunner::~ConnectRunner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is set under the lock the worker holds while it tests stop_, so the worker either sees
    // it or is already waiting when the notify comes.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  joinBreakers();
}

// The list is swapped out under breakersMutex_ and joined outside it, so a close() adding breakers
// is not held up behind a join.
void ConnectRunner::joinBreakers() {
  std::vector<std::thread> ending;
  {
    std::lock_guard<std::mutex> lock(breakersMutex_);
    ending.swap(breakers_);
  }
  for (std::thread& t : ending) t.join();
}

void ConnectRunner::ask(const Inputs& inputs, ConnectTurns::Rank rank) {
  const std::string id = inputs.deviceId.toStdString();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || closed_) return;
    // The inputs are replaced on every ask, even an ask that changes no rank, so a queued camera's
    // turn uses its newest records.
    inputs_[id] = inputs;
    // Returns only for a running camera: a camera already queued still wakes the worker, since a
    // raised rank may now let it preempt.
    if (!turns_.ask(id, rank) && !turns_.queued(id)) return;
    if (!thread_.joinable()) thread_ = std::thread(&ConnectRunner::run, this);
  }
  wake_.notify_all();
}

void ConnectRunner::reported(const std::string& id, int state) {
  // A connecting report marks an attempt's start, so it keeps the turn; any other report ends a
  // running turn and frees its slot.
  if (state == E_CONN_STATUS_CONNECTING) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!turns_.running(id)) return;
    turns_.ended(id);
  }
  wake_.notify_all();
}

void ConnectRunner::forget(const std::string& id) {
  std::unique_lock<std::mutex> lock(mutex_);
  turns_.remove(id);
  inputs_.erase(id);
  results_.erase(id);
  // The wait releases mutex_ so the worker can finish the call and erase the id from inCall_; the
  // turn was removed first, so the id cannot be taken again meanwhile.
  wake_.wait(lock, [&] { return !inCall_.count(id); });
  lock.unlock();
  wake_.notify_all();  // a turn may have come free
}

void ConnectRunner::close() {
  std::vector<std::string> running;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closed_ = true;
    running = turns_.clear();
    inputs_.clear();
    results_.clear();
    // A connect being started is part of what is broken below.
    wake_.wait(lock, [&] { return inCall_.empty(); });
  }
  wake_.notify_all();
  qDebug() << "connects closed:" << running.size() << "attempts that ran are broken";
  // Each break waits for its attempt's end (a tick of the transport and its
  // protocol thread): side by side, and not on the caller's thread (the
  // GUI's, at a sign-out).
  std::lock_guard<std::mutex> lock(breakersMutex_);
  // When no thread can be made, emplace_back throws std::system_error and that break runs on the
  // caller's thread instead.
  for (const std::string& id : running) {
    try {
      breakers_.emplace_back([this, id] { break_(id); });
    } catch (const std::system_error&) {
      break_(id);
    }
  }
}

void ConnectRunner::open() {
  joinBreakers();
  std::lock_guard<std::mutex> lock(mutex_);
  // closed_ is cleared only after the join, so every break of the last close has returned before
  // any new ask is taken.
  closed_ = false;
}

int ConnectRunner::runningCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return turns_.runningCount();
}

int ConnectRunner::waitingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return turns_.waitingCount();
}

bool ConnectRunner::running(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return turns_.running(id);
}

int ConnectRunner::queuePosition(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return turns_.queuePosition(id);
}

bool ConnectRunner::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void ConnectRunner::run() {
  pthread_setname_np(pthread_self(), "connect runner");
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // Expiry comes first in each pass, so a turn past its bound frees its slot before take() looks
    // for one; the log lines are written with the lock released.
    const std::vector<std::string> expired = turns_.expire(clock_());
    if (!expired.empty()) {
      lock.unlock();
      for (const std::string& id : expired)
        qDebug() << QString::fromStdString(id) << "connect: no report within"
                 << ConnectTurns::kAttemptBoundMs / 1000 << "s, its turn ends";
      lock.lock();
      continue;
    }
    if (const std::optional<std::string> id = turns_.take(clock_())) {
      // A copy, because forget() or close() may erase the entry while the call runs unlocked.
      const Inputs inputs = inputs_[*id];
      inCall_.insert(*id);
      lock.unlock();
      const int result = connect_(inputs);
      lock.lock();
      inCall_.erase(*id);
      // A refused call holds no attempt. A camera forgotten meanwhile has no
      // turn to end.
      if (result != 0) turns_.ended(*id);
      // A successful call keeps its turn until a report or expiry ends it; a camera forgotten or
      // cleared during the call gets no log line.
      const QString line = inputs_.count(*id) ? noteResult(inputs, result) : QString();
      wake_.notify_all();  // forget() or close() may wait for this call
      if (!line.isEmpty()) {
        lock.unlock();
        qDebug().noquote() << line;
        lock.lock();
      }
      continue;
    }
    if (const std::optional<std::string> victim = turns_.preempt()) {
      inCall_.insert(*victim);
      lock.unlock();
      qDebug() << QString::fromStdString(*victim) << "connect: broken, its turn goes to a camera the user waits for";
      // break_ blocks until the attempt has ended; the turn stays marked breaking until then, so
      // preempt() does not name it twice.
      break_(*victim);
      lock.lock();
      inCall_.erase(*victim);
      turns_.ended(*victim);
      wake_.notify_all();
      continue;
    }
    const std::optional<int64_t> expiry = turns_.nextExpiry();
    if (expiry)
      wake_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(1, *expiry - clock_())));
    else
      wake_.wait(lock);
  }
}

QString ConnectRunner::noteResult(const Inputs& inputs, int result) {
  auto at = results_.find(inputs.deviceId.toStdString());
  // A repeated result is only counted: after -1, -1, -1, 0 the first -1 is logged, the next two
  // raise sameSince to 2, and the 0 is logged with "came 3 times".
  if (at != results_.end() && at->second.last == result) {
    ++at->second.sameSince;
    return QString();
  }
  const int64_t before = at == results_.end() ? 0 : at->second.sameSince;
  results_[inputs.deviceId.toStdString()] = Results{result, 0};
  QString line;
  {
    QDebug d(&line);
    d << "P2P_connect" << inputs.deviceId << "servers" << inputs.servers << "lan"
      << camera_requests::chooseLanAddress(inputs.localIp, inputs.servers) << "key" << maskSecret(inputs.accessKey)
      << "ret" << result;
    if (before > 0) d << "(the last result came" << before + 1 << "times)";
  }
  // trimmed() drops the space QDebug leaves after the last item.
  return line.trimmed();
}
