#include "connect_thread.h"

#include <Vornet.h>
#include <arpa/inet.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "device_session.h"
#include "global_state.h"
#include "send_path.h"
#include "status_report.h"

namespace tessan {
namespace {

constexpr std::chrono::milliseconds kStartWait{100};

// The attempt is over: an APP_connect from now on starts the next one (its
// thread waits for the session lock, which this one still holds while it
// reports). Session lock held.
void endAttempt(DeviceSession* s) {
  std::lock_guard<std::mutex> end(s->startMutex);
  s->connectRunning = false;
  s->startCv.notify_all();
}

// The attempt's outcome once KV_Connect has returned `r`: reported, and on
// success the handle kept (with the buffer the link needs) and the token
// sent. A failure is reported after the attempt has ended, so a client that
// asks again at its report gets a new attempt, not the refusal of a connect
// still running; nothing of the session but its id is read after that.
// Session lock held.
void linkOrReport(DeviceSession* s, int r) {
  if (r < 0 || !sessionLinkBuffer(*s)) {
    if (r < 0) {
      KV_DebugTrace(" APP] hHandle<0 KV_Connect(%s)=%d accessKey=%.*s lan=%s\n", s->sn, r, s->keyLen,
                    reinterpret_cast<const char*>(s->accessKey), s->lanAddr);
    } else {
      // Without a receive buffer the link could carry nothing: it is given up.
      KV_Close(r);
      KV_DebugTrace(" APP] KV_Connect(%s)=%d: no memory for the receive buffer\n", s->sn, r);
    }
    const uint8_t linkMode = s->nLinkMode;
    endAttempt(s);
    reportStatus(s->sn, r == KV_ERR_DEVICE_NOT_ONLINE ? E_CONN_STATUS_OFFLINE : E_CONN_STATUS_CONNECT_FAILED,
                 linkMode);
    return;
  }
  s->hHandle = r;
  KV_SessionInfo info{};
  KV_CheckSessionInfo(r, &info);
  s->nLinkMode = info.linkMode ? 2 : 1;
  char addr[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &info.remote.sin_addr, addr, sizeof addr);
  KV_DebugTrace(" APP] KV_Connect(%s)=%d skt=%d %s:%d  accessKey=%.*s lan=%s\n", s->sn, r, info.socket, addr,
                ntohs(info.remote.sin_port), s->keyLen, reinterpret_cast<const char*>(s->accessKey), s->lanAddr);
  if (s->authenticated())
    sendAuthToken(s->sn);
  else
    reportStatus(s->sn, E_CONN_STATUS_ONLINE, s->nLinkMode);
  endAttempt(s);
}

// One attempt. The thread is detached: what it holds goes when the attempt
// ends. It touches the session only while it holds the session lock;
// whoever closes the session waits for connectRunning to clear, then for
// that lock.
void threadConnect1(DeviceSession* s) {
  pthread_setname_np(pthread_self(), "tessan connect");
  std::lock_guard<std::recursive_mutex> hold(s->lock);
  {
    std::lock_guard<std::mutex> start(s->startMutex);
    s->connectStarted = true;
    s->startCv.notify_all();
  }
  KV_DebugTrace("---- APP] ThreadConnect1 is going....\n");
  if (g().recvRun && s->hHandle < 0 && !s->closing) {
    reportStatus(s->sn, E_CONN_STATUS_CONNECTING, 0);
    // A close that began before the transport claimed its slot would lose
    // its break: look at the closing flag right before connecting.
    linkOrReport(s, s->closing ? KV_ERR_CONNECT_BROKEN : KV_Connect(s->sn, 0, 15, s->connectMode, s->lanAddr));
  } else {
    endAttempt(s);
  }
  KV_DebugTrace("==== APP] ThreadConnect1 exited\n");
}

}  // namespace

void createConnThread(DeviceSession* s) {
  if (s->connectRunning) {
    KV_DebugTrace("ThreadConnect1 is running\n");
    return;
  }
  s->connectRunning = true;
  s->connectStarted = false;
  try {
    std::thread(threadConnect1, s).detach();
  } catch (const std::system_error& e) {
    s->connectRunning = false;
    KV_DebugTrace("failed to ThreadConnect1. nRet=%d\n", e.code().value());
    return;
  }
  // The caller (the client's GUI thread, for every camera it lists) waits
  // only until the thread has started, woken by it. The trace's ii is 0
  // when it started within the wait, 10 when it did not.
  std::unique_lock<std::mutex> start(s->startMutex);
  const bool started = s->startCv.wait_for(start, kStartWait, [s] { return s->connectStarted.load(); });
  KV_DebugTrace("createConnThread. ii=%d sn=%s\n", started ? 0 : 10, s->sn);
}

}  // namespace tessan
