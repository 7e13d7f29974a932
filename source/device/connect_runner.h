// The thread that runs the cameras' device-link connects (APP_setServInfo +
// APP_connect), some at a time and in turn (device/connect_turns.h), so
// that neither a long list of cameras that never come online nor the
// device link's own start of a connect ever holds up the GUI thread, and
// the transport's session table never fills with connect attempts.
//
//   ask(inputs, rank)   a camera that is not Online wants a connect (its
//                       connect timer's tick, a play waiting for it, a lost
//                       link); the inputs come from its cloud records and
//                       are kept for its turn (the authentication block is
//                       made when the turn comes, with the time of then).
//                       Refused while the runner is closed.
//   reported(id, st)    a connection report reached the camera: anything
//                       but 1 ("connecting") ends its turn
//   forget(id)          the camera goes: out of the queue; returns once no
//                       connect of it is being started or broken any more,
//                       so an APP_disconnect after it is the camera's last
//                       word
//   close()             a signed-in period ends (sign-out, exit): no
//                       connect starts from here on, the queue is emptied
//                       and the attempts that run are broken, side by side
//                       on threads of their own; returns at once (an
//                       APP_disconnect of such a camera meanwhile returns
//                       at once too: the break's thread closes it)
//   open()              a new signed-in period: asks are taken again (the
//                       last period's breaks are waited for first)
//
// A camera of rank Now or Back that waits while every turn is taken gets
// the turn of a running Retry (else Soon) attempt, broken for it at once
// through `breakConnect` (APP_disconnect ends a pending connect).
//
// Each APP_connect's result is logged when it differs from the camera's
// last one (with how many calls gave that), not at every 5 s retry.
//
// Threads: every member may be called from any thread; the connects and
// breaks run on the runner's own thread (started at the first ask), the
// breaks of close() on threads of their own, all outside the runner's lock.
// The lock is a leaf: nothing is called and nothing logged while it is held.
#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/connect_turns.h"

class ConnectRunner {
 public:
  // What a camera's connect needs, read from its cloud records.
  struct Inputs {
    QString deviceId;
    QString accessKey;
    QString servers;  // the rendezvous server list
    QString localIp;
  };
  // Starts one connect; APP_connect's result.
  using Connect = std::function<int(const Inputs&)>;
  // Ends a camera's pending connect; returns once it has ended.
  using Break = std::function<void(const std::string& id)>;
  // Monotonic milliseconds.
  using Clock = std::function<int64_t()>;

  // Connects at once. An attempt to a camera that never answers lasts the
  // transport's whole attempt (about 12 s), so this many at once try a list
  // of 200 such cameras in about 75 s: a camera that comes up is found
  // within a round. A quarter of the transport's 128 sessions; the rest is
  // left for the links.
  static constexpr int kAtOnce = 32;

  ConnectRunner(Connect connect, Break breakConnect, int atOnce = kAtOnce, Clock clock = Clock());
  // Stops the thread and waits for it (a connect being started finishes),
  // and for the breaks of close().
  ~ConnectRunner();
  ConnectRunner(const ConnectRunner&) = delete;
  ConnectRunner& operator=(const ConnectRunner&) = delete;

  void ask(const Inputs& inputs, ConnectTurns::Rank rank);
  void reported(const std::string& id, int state);
  void forget(const std::string& id);
  void close();
  void open();

  // For tests and benches.
  int runningCount() const;
  int waitingCount() const;
  bool closed() const;
  bool running(const std::string& id) const;
  // How many wait ahead of `id`; -1 when it is not queued.
  int queuePosition(const std::string& id) const;

 private:
  void run();
  // Waits for the breaks of the last close().
  void joinBreakers();
  // The line to log for the result of the connect of `inputs` when it
  // changed; empty otherwise. Lock held.
  QString noteResult(const Inputs& inputs, int result);

  Connect connect_;
  Break break_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  ConnectTurns turns_;
  std::map<std::string, Inputs> inputs_;
  struct Results {
    int last = 0;
    int64_t sameSince = 0;  // calls with `last` since it was logged
  };
  std::map<std::string, Results> results_;
  std::set<std::string> inCall_;  // cameras whose connect is being started or broken
  bool closed_ = false;
  bool stop_ = false;
  std::thread thread_;
  std::mutex breakersMutex_;  // a leaf too
  std::vector<std::thread> breakers_;
};
