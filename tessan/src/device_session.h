// One camera's session: its keys, transport handle, receive buffer and the
// connect thread that opens it. A camera that never answers keeps its
// session between attempts (until it is disconnected); such a session holds
// only its record: the receive buffer is made when a link is made, and each
// connect thread goes with its attempt.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Tessan.h"

namespace tessan {

struct DeviceSession {
  char sn[20];
  int keyLen;
  char lanAddr[32];
  MSG_AUTH_REQ auth;
  uint8_t accessKey[256];
  std::atomic<int> hHandle{-1};
  uint32_t connectMode;
  std::atomic<uint8_t> nLinkMode{0};
  uint8_t nEncMsg;
  uint8_t nEncAV;
  std::atomic<bool> connectRunning{false};
  int bufCapacity;   // 0 until the session has a link
  int nBufAV_curPos;
  uint8_t* recvBuf;  // null until the session has a link
  std::recursive_mutex lock;  // held by the connect thread for its whole run
  // connectStarted and the end of connectRunning change under startMutex;
  // startCv tells both.
  std::atomic<bool> connectStarted{false};
  std::mutex startMutex;
  std::condition_variable startCv;
  // Set (under the main lock) by the one thread that closes the session.
  std::atomic<bool> closing{false};

  bool keySet() const { return keyLen > 0 && accessKey[0] != 0; }
  bool authenticated() const { return (auth.nAuthFlag & 0xFF) != 0; }
};

// A zero-filled session for `sn` with hHandle -1 and no receive buffer;
// null when it cannot be allocated.
DeviceSession* sessionCreate(const char* sn, const APP_INIT_PARAM& param);

// The receive buffer of a session that has just been linked (before its
// handle is set, so the receive thread never sees a handle without it);
// false when it cannot be allocated.
bool sessionLinkBuffer(DeviceSession& s);

// Copies what APP_connect gives into the session. Only while no connect
// thread runs on it.
void sessionFill(DeviceSession& s, const char* accessKey, int keyLen, const MSG_AUTH_REQ& auth,
                 uint32_t connectMode, const char* lanAddr);

// Frees the buffer and the record; the connect thread must have ended.
void sessionFree(DeviceSession* s);

}  // namespace tessan
