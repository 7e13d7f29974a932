/*
 * Emulates the device link's C interface for tests. Each APP_ function checks its arguments
 * against the fake's state, records a Call and returns a result code, while callbacks to the
 * client run as jobs on one worker thread started on the first post. All state sits in one
 * function-static State behind a single mutex. Callbacks run with that mutex released, so they may
 * call the APP_ functions again. A session counts as connected only once a reported status says
 * so, and APP_send checks this.
 */
#include "fake_tessan.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace fake_tessan {
namespace {

using Clock = std::chrono::steady_clock;

struct Session {
  bool connected = false;
};

// Everything the fake keeps, under one mutex. The callbacks are called
// without it held.
class State {
 public:
  // stopping is set under the lock, then the worker is woken and joined; jobs still queued are not
  // run.
  ~State() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  std::mutex mutex;
  std::condition_variable wake;  // new job or stop
  std::condition_variable idle;  // the queue ran empty
  std::deque<std::function<void()>> jobs;
  // True while a popped job runs unlocked. flush needs this as well as an empty queue, because the
  // queue is already empty while the last job is still running.
  bool busy = false;
  bool stopping = false;
  std::thread worker;

  bool initialised = false;
  APP_INIT_PARAM param{};
  std::vector<Call> calls;
  std::map<std::string, Session> sessions;
  std::map<std::string, std::vector<int>> scripts;
  std::function<void(const Call&)> sendHook;
  // Counted before the callback pointer is checked, so a delivery with no callback still counts.
  uint64_t delivered = 0;

  void post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(std::move(job));
      // The worker starts on the first post, under the lock, so two posters cannot both start it.
      if (!worker.joinable()) worker = std::thread([this] { run(); });
    }
    wake.notify_all();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
      if (jobs.empty()) {
        busy = false;
        idle.notify_all();
        // The 200 ms timeout makes the loop recheck stopping and jobs even without a notify, and
        // repeats the idle notice while the queue stays empty.
        wake.wait_for(lock, std::chrono::milliseconds(200));
        continue;
      }
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      // The job runs unlocked: a callback that calls APP_send or a post would otherwise deadlock
      // on this non-recursive mutex.
      lock.unlock();
      job();
      lock.lock();
    }
    busy = false;
    idle.notify_all();
  }
};

State& state() {
  // Built on first use and destroyed at program exit, where its destructor stops the worker.
  static State s;
  return s;
}

int record(Call call) {
  call.thread = std::this_thread::get_id();
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int result = call.result;
  s.calls.push_back(std::move(call));
  return result;
}

void noteStatus(State& s, const std::string& sn, int status) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (status == E_CONN_STATUS_WRONG_TOKEN || status == E_CONN_STATUS_3 ||
      status == E_CONN_STATUS_ONLINE) {
    // A connect status creates the entry if it is missing; a disconnect status only changes an
    // existing entry, so it never adds a session.
    s.sessions[sn].connected = true;
  } else if (status == E_CONN_STATUS_OFFLINE || status == E_CONN_STATUS_CONNECT_FAILED ||
             status == E_CONN_STATUS_DISCONNECTED) {
    auto it = s.sessions.find(sn);
    if (it != s.sessions.end()) it->second.connected = false;
  }
}

// The callbacks as APP_init kept them (none before it), counting one
// delivery; called right before a callback, without the lock held after.
APP_INIT_PARAM callbacksForDelivery() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.delivered;
  // Before APP_init, or after APP_uninit or reset, the callbacks are null, so delivery is skipped
  // but still counted.
  return s.initialised ? s.param : APP_INIT_PARAM{};
}

// Reports a status through the message callback on the calling thread.
void reportStatus(const std::string& sn, int status, int linkMode) {
  State& s = state();
  noteStatus(s, sn, status);
  const APP_INIT_PARAM p = callbacksForDelivery();
  if (!p.pfnRecvMsg) return;
  MSG_CONN_STATUS record{};
  record.nStatus = status;
  record.nLinkMode = uint8_t(linkMode);
  p.pfnRecvMsg(sn.c_str(), E_MSG_CONN_STATUS, reinterpret_cast<char*>(&record), sizeof record,
               nullptr, E_FRAME_TYPE_HH, p.pMsgCtx);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Polls every 2 ms. done is checked before the deadline, so a condition that is already true
  // returns true even with a zero timeout.
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

void reset() {
  // Waits (bounded) for queued deliveries first, so none runs halfway through the reset.
  flush();
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.initialised = false;
  s.param = APP_INIT_PARAM{};
  s.calls.clear();
  s.sessions.clear();
  s.scripts.clear();
  s.sendHook = nullptr;
  s.delivered = 0;
}

void onSend(std::function<void(const Call&)> hook) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sendHook = std::move(hook);
}

std::vector<Call> calls() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.calls;
}

std::vector<Call> calls(const std::string& function) {
  std::vector<Call> out;
  for (Call& c : calls())
    if (c.function == function) out.push_back(std::move(c));
  return out;
}

bool waitForCalls(const std::string& function, size_t count, int timeoutMs) {
  return waitUntil([&] { return calls(function).size() >= count; }, timeoutMs);
}

void scriptConnect(const std::string& sn, const std::vector<int>& statuses) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.scripts[sn] = statuses;
}

void postStatus(const std::string& sn, int status, int linkMode) {
  state().post([sn, status, linkMode] { reportStatus(sn, status, linkMode); });
}

void postMessage(const std::string& sn, uint32_t msgType, const Bytes& payload) {
  state().post([sn, msgType, payload] {
    const APP_INIT_PARAM p = callbacksForDelivery();
    if (!p.pfnRecvMsg) return;
    Bytes data = payload;  // the library's own buffer, valid during the call
    char name[18] = {};
    // Each delivery gets its own copy of the captured payload. An empty payload is passed as a
    // null pointer with length 0, and the name is all zero bytes.
    p.pfnRecvMsg(sn.c_str(), msgType, data.empty() ? nullptr : reinterpret_cast<char*>(data.data()),
                 uint32_t(data.size()), name, E_FRAME_TYPE_HH, p.pMsgCtx);
  });
}

void postAv(const std::string& sn, const Bytes& bytes, uint8_t frameType) {
  state().post([sn, bytes, frameType] {
    const APP_INIT_PARAM p = callbacksForDelivery();
    if (!p.pfnRecvAV) return;
    Bytes data = bytes;
    p.pfnRecvAV(sn.c_str(), reinterpret_cast<char*>(data.data()), uint32_t(data.size()), p.pAVCtx,
                frameType);
  });
}

void postAvFrame(const std::string& sn, const Bytes& frame) { postAv(sn, frame, E_FRAME_TYPE_HH); }

void postAvFrames(const std::string& sn, const Bytes& frame, int count) {
  for (int i = 0; i < count; ++i) postAvFrame(sn, frame);
}

void postPause(int ms) {
  // The sleep is a job, so busy stays true during it and flush waits it out.
  state().post([ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

bool flush(int timeoutMs) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  // The predicate is checked first, so with nothing queued and no job running (or no worker yet)
  // flush returns true at once.
  return s.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return s.jobs.empty() && !s.busy; });
}

uint64_t delivered() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.delivered;
}

}  // namespace fake_tessan

// ---- the device link's C interface ----

using fake_tessan::Call;

extern "C" {

int APP_init(const APP_INIT_PARAM* pParam) {
  fake_tessan::State& s = fake_tessan::state();
  Call c;
  c.function = "APP_init";
  if (pParam) {
    c.msgCallback = pParam->pfnRecvMsg;
    c.avCallback = pParam->pfnRecvAV;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the first call takes the callbacks, and a null pParam still marks the link initialised
    // with null callbacks. Every call is recorded with the callbacks it passed and returns 0.
    if (!s.initialised) {
      s.initialised = true;
      if (pParam) s.param = *pParam;
    }
  }
  return fake_tessan::record(std::move(c));
}

void APP_uninit(void) {
  // Flushes first, so queued deliveries reach the old callbacks before they are cleared; calls and
  // scripts are kept.
  fake_tessan::flush();
  fake_tessan::State& s = fake_tessan::state();
  Call c;
  c.function = "APP_uninit";
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initialised = false;
    s.param = APP_INIT_PARAM{};
    s.sessions.clear();
  }
  fake_tessan::record(std::move(c));
}

static bool initialised() {
  fake_tessan::State& s = fake_tessan::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.initialised;
}

int APP_setServInfo(const char* sn, const char* servList) {
  Call c;
  c.function = "APP_setServInfo";
  c.sn = sn ? sn : "";
  c.servList = servList ? servList : "";
  c.result = initialised() ? 0 : E_APP_ERR_NOT_INIT;
  return fake_tessan::record(std::move(c));
}

int APP_connect(const char* sn, const char* accessKey, int keyLen, const MSG_AUTH_REQ* pAuth,
                uint32_t connectMode, const char* lanAddr) {
  fake_tessan::State& s = fake_tessan::state();
  Call c;
  c.function = "APP_connect";
  c.sn = sn ? sn : "";
  c.keyLen = keyLen;
  // The key is copied only when it is 1 to 256 bytes long; keyLen is kept as passed.
  if (accessKey && keyLen > 0 && keyLen <= 256) c.accessKey.assign(accessKey, accessKey + keyLen);
  if (pAuth) {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(pAuth);
    c.auth.assign(a, a + sizeof(MSG_AUTH_REQ));
  }
  c.connectMode = connectMode;
  c.lanAddrNull = lanAddr == nullptr;
  c.lanAddr = lanAddr ? lanAddr : "";
  std::vector<int> script;
  if (!initialised()) {
    c.result = E_APP_ERR_NOT_INIT;
  } else if (!sn || !pAuth || keyLen > 256) {
    c.result = E_APP_ERR_INVALID_PARAM;
  } else {
    std::lock_guard<std::mutex> lock(s.mutex);
    // operator[] adds an unconnected entry for a new device, which a later APP_disconnect erases
    // without reporting anything.
    fake_tessan::Session& session = s.sessions[c.sn];
    if (session.connected) {
      c.result = E_APP_ERR_ALREADY_CONNECTED;
    } else {
      auto it = s.scripts.find(c.sn);
      if (it != s.scripts.end()) script = it->second;
    }
  }
  const std::string id = c.sn;
  const int result = fake_tessan::record(std::move(c));
  // Statuses are posted after the call is recorded, so calls() shows APP_connect before any status
  // arrives. A script of {1, 10} posts two jobs: status 1 with link mode 0, then status 10 with
  // link mode 1.
  for (int status : script) {
    s.post([id, status] { fake_tessan::reportStatus(id, status, status == 10 ? 1 : 0); });
  }
  return result;
}

int APP_disconnect(const char* sn) {
  fake_tessan::State& s = fake_tessan::state();
  Call c;
  c.function = "APP_disconnect";
  c.sn = sn ? sn : "";
  bool wasConnected = false;
  if (!initialised()) {
    c.result = E_APP_ERR_NOT_INIT;
  } else if (!sn) {
    c.result = E_APP_ERR_INVALID_PARAM;
  } else {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.sessions.find(c.sn);
    if (it != s.sessions.end()) {
      wasConnected = it->second.connected;
      s.sessions.erase(it);
    }
  }
  const std::string id = c.sn;
  const int result = fake_tessan::record(std::move(c));
  // Reported on the caller's thread, after recording and outside the lock. An entry that never
  // connected, or an unknown id, reports nothing.
  if (wasConnected) fake_tessan::reportStatus(id, E_CONN_STATUS_DISCONNECTED, 0);
  return result;
}

int APP_send(const char* sn, const char* szName, int nMsgType, void* pData, uint32_t nDataLen,
             int nFrameType) {
  fake_tessan::State& s = fake_tessan::state();
  Call c;
  c.function = "APP_send";
  c.sn = sn ? sn : "";
  c.nameNull = szName == nullptr;
  // At most 18 bytes of the name are read, since strnlen stops there.
  c.name = szName ? std::string(szName, strnlen(szName, 18)) : "";
  c.msgType = nMsgType;
  c.dataLen = nDataLen;
  c.dataNull = pData == nullptr;
  if (pData && nDataLen > 0) {
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    c.payload.assign(p, p + nDataLen);
  }
  c.frameType = nFrameType;
  // Only the low byte is checked: 0x17F has low byte 127 and passes, while 0x102 has low byte 2
  // and fails.
  const int low = nFrameType & 0xFF;
  if (!initialised()) {
    c.result = E_APP_ERR_NOT_INIT;
  } else if (!sn || (low != 0 && low != 1 && low != E_FRAME_TYPE_HH)) {
    c.result = E_APP_ERR_INVALID_PARAM;
  } else {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.sessions.find(c.sn);
    // For example, a 100-byte payload on a connected session returns 148.
    c.result = (it != s.sessions.end() && it->second.connected) ? int(48 + nDataLen)
                                                                : E_APP_ERR_NO_SESSION;
  }
  std::function<void(const Call&)> hook;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    hook = s.sendHook;
  }
  // The hook is copied under the lock and run without it, before recording, so any calls it makes
  // are recorded ahead of this APP_send. Failed sends skip the hook.
  if (hook && c.result >= 0) hook(c);
  return fake_tessan::record(std::move(c));
}

}  // extern "C"
