/*
 * Manages a session record's memory: sessionCreate makes a zeroed record with the serial and
 * encryption settings, sessionFill copies each APP_connect's arguments into it, sessionLinkBuffer
 * adds the receive buffer once a link exists, and sessionFree releases both.
 */
#include "device_session.h"

#include <cstring>
#include <new>

namespace tessan {

DeviceSession* sessionCreate(const char* sn, const APP_INIT_PARAM& param) {
  // Value-initialised: every field without an initialiser of its own is zero.
  auto* s = new (std::nothrow) DeviceSession();
  if (!s) return nullptr;
  // The last byte stays zero from value-initialisation, so sn is always terminated.
  std::strncpy(s->sn, sn, sizeof s->sn - 1);
  s->nEncMsg = param.nEncMsg;
  s->nEncAV = param.nEncAV;
  return s;
}

bool sessionLinkBuffer(DeviceSession& s) {
  // A session that is linked again keeps its buffer and its fill position.
  if (s.recvBuf) return true;
  // Zero-filled, as the record it belonged to.
  s.recvBuf = new (std::nothrow) uint8_t[MAX_AV_BUF]();
  if (!s.recvBuf) return false;
  s.bufCapacity = MAX_AV_BUF;
  s.nBufAV_curPos = 0;
  return true;
}

void sessionFill(DeviceSession& s, const char* accessKey, int keyLen, const MSG_AUTH_REQ& auth,
                 uint32_t connectMode, const char* lanAddr) {
  std::memset(s.accessKey, 0, sizeof s.accessKey);
  if (accessKey && keyLen > 0) {
    // APP_connect limits keyLen to 256, the size of accessKey.
    std::memcpy(s.accessKey, accessKey, size_t(keyLen));
    s.keyLen = keyLen;
  } else {
    s.keyLen = 0;
  }
  s.auth = auth;
  s.connectMode = connectMode;
  std::memset(s.lanAddr, 0, sizeof s.lanAddr);
  if (lanAddr) std::strncpy(s.lanAddr, lanAddr, sizeof s.lanAddr - 1);
}

void sessionFree(DeviceSession* s) {
  if (!s) return;
  if (s->recvBuf) {
    std::memset(s->recvBuf, 0, size_t(s->bufCapacity));
    delete[] s->recvBuf;
  }
  delete s;
}

}  // namespace tessan
