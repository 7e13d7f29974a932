#include "session_close.h"

#include <Vornet.h>

#include <chrono>
#include <mutex>

#include "device_session.h"
#include "global_state.h"

namespace tessan {
namespace {

// A break issued before the transport has claimed the connect's slot is
// lost, so it is given again at this interval until the thread has ended;
// the thread's end itself wakes the wait.
constexpr std::chrono::milliseconds kBreakAgain{10};

// Breaks the session's pending connect and returns once its connect thread
// has ended. No library lock held.
void endConnect(DeviceSession& s) {
  std::unique_lock<std::mutex> end(s.startMutex);
  while (s.connectRunning) {
    end.unlock();
    KV_Connect_Break_By(s.sn);
    end.lock();
    s.startCv.wait_for(end, kBreakAgain, [&] { return !s.connectRunning; });
  }
  end.unlock();
  // It may still be reporting the attempt's end: it lets go of the session
  // lock last.
  std::lock_guard<std::recursive_mutex> reported(s.lock);
}

}  // namespace

CloseResult closeSession(const char* sn) {
  GlobalState& st = g();
  DeviceSession* s;
  {
    std::lock_guard<std::recursive_mutex> main(st.mainLock);
    s = lookupSession(sn);
    if (!s || s->closing) return CloseResult{};
    s->closing = true;  // no new connect thread starts from here on
  }
  endConnect(*s);

  CloseResult r;
  r.closedHere = true;
  {
    std::lock_guard<std::recursive_mutex> recv(st.recvLock);
    std::lock_guard<std::recursive_mutex> main(st.mainLock);
    r.handle = s->hHandle;
    if (r.handle >= 0) KV_Close(r.handle);
    s->hHandle = -1;
    st.table->remove(s->sn);
  }
  sessionFree(s);
  return r;
}

}  // namespace tessan
