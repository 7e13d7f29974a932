#include "fake_kv.h"

#include <Vornet.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace fakekv {
namespace {

// claimDelayMs bounds the wait before a blocked connect claims (claimAtOnce cuts it short);
// maxWaitMs bounds the wait after the claim for a break or a give-up.
struct ConnectBlock {
  int claimDelayMs = 0;
  int maxWaitMs = 0;
};

// Every field is touched only under m; cv wakes awaitClaimed and the blocked KV_Connect when a
// claim, claimNow, break or give-up changes.
struct State {
  std::mutex m;
  std::condition_variable cv;
  std::map<std::string, std::deque<int>> connectScript;
  std::map<std::string, ConnectBlock> blocks;
  std::map<std::string, bool> claimed;  // a KV_Connect past its claim
  std::map<std::string, bool> broken;
  std::map<std::string, int> connects, breaks;
  std::map<std::string, int> brokenConnects;  // blocked connects a break ended
  std::map<std::string, int> givingUp;        // blocked connects to end as timed out
  std::map<std::string, bool> claimNow;       // a claim delay to end at once
  std::map<int, std::deque<uint8_t>> pipes;
  std::map<int, int> chunk, pollError;
  std::map<int, uint8_t> linkMode;
  std::vector<Sent> sent;
  std::vector<int> closed;
  int sendResult = 0;
  std::string lanAddr;
  uint32_t flags = 0;
  ChannelCall channelCall{};
  std::vector<std::string> traces;
};

// A function-local static gives one State per process, built on first use.
State& st() {
  static State s;
  return s;
}

}  // namespace

// Every field must be cleared here, or its values carry into the next test.
void reset() {
  State& s = st();
  std::lock_guard<std::mutex> l(s.m);
  s.connectScript.clear();
  s.blocks.clear();
  s.claimed.clear();
  s.broken.clear();
  s.connects.clear();
  s.breaks.clear();
  s.brokenConnects.clear();
  s.givingUp.clear();
  s.claimNow.clear();
  s.pipes.clear();
  s.chunk.clear();
  s.pollError.clear();
  s.linkMode.clear();
  s.sent.clear();
  s.closed.clear();
  s.sendResult = 0;
  s.lanAddr.clear();
  s.flags = 0;
  s.channelCall = ChannelCall{};
  s.traces.clear();
}

void scriptConnect(const std::string& sn, int result) {
  std::lock_guard<std::mutex> l(st().m);
  st().connectScript[sn].push_back(result);
}

void blockConnect(const std::string& sn, int claimDelayMs, int maxWaitMs) {
  std::lock_guard<std::mutex> l(st().m);
  st().blocks[sn] = ConnectBlock{claimDelayMs, maxWaitMs};
}

void setLinkMode(int handle, uint8_t relayed) {
  std::lock_guard<std::mutex> l(st().m);
  st().linkMode[handle] = relayed;
}

// Appends to the end of the handle's pipe, so successive pushes queue in order behind any unread
// bytes.
void push(int handle, const void* data, size_t len) {
  std::lock_guard<std::mutex> l(st().m);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  st().pipes[handle].insert(st().pipes[handle].end(), p, p + len);
}

void push(int handle, const std::vector<uint8_t>& bytes) { push(handle, bytes.data(), bytes.size()); }

// A chunk of zero or less leaves reads uncapped (KV_Recv2 applies it only when positive).
void setReadChunk(int handle, int chunk) {
  std::lock_guard<std::mutex> l(st().m);
  st().chunk[handle] = chunk;
}

void setPollError(int handle, int code) {
  std::lock_guard<std::mutex> l(st().m);
  st().pollError[handle] = code;
}

void setSendResult(int result) {
  std::lock_guard<std::mutex> l(st().m);
  st().sendResult = result;
}

std::vector<Sent> sent() {
  std::lock_guard<std::mutex> l(st().m);
  return st().sent;
}

std::vector<int> closed() {
  std::lock_guard<std::mutex> l(st().m);
  return st().closed;
}

int connectCalls(const std::string& sn) {
  std::lock_guard<std::mutex> l(st().m);
  return st().connects[sn];
}

int breakCalls(const std::string& sn) {
  std::lock_guard<std::mutex> l(st().m);
  return st().breaks[sn];
}

int brokenConnects(const std::string& sn) {
  std::lock_guard<std::mutex> l(st().m);
  return st().brokenConnects[sn];
}

// False when the deadline passes first; claimed[sn] is true only between a blocked connect's claim
// and its return.
bool awaitClaimed(const std::string& sn, int timeoutMs) {
  State& s = st();
  std::unique_lock<std::mutex> l(s.m);
  return s.cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return s.claimed[sn]; });
}

void claimAtOnce(const std::string& sn) {
  State& s = st();
  std::lock_guard<std::mutex> l(s.m);
  s.claimNow[sn] = true;
  s.cv.notify_all();
}

// A count, not a flag: two calls end two blocked connects, and a connect ended by a break leaves
// the count for the next one.
void giveUpBlockedConnect(const std::string& sn) {
  State& s = st();
  std::lock_guard<std::mutex> l(s.m);
  ++s.givingUp[sn];
  s.cv.notify_all();
}

// operator[] makes an empty pipe for an unknown handle, so it reads 0.
int bytesWaiting(int handle) {
  std::lock_guard<std::mutex> l(st().m);
  return int(st().pipes[handle].size());
}

std::string lastConnectLanAddr() {
  std::lock_guard<std::mutex> l(st().m);
  return st().lanAddr;
}

std::vector<std::string> traces() {
  std::lock_guard<std::mutex> l(st().m);
  return st().traces;
}

uint32_t lastConnectFlags() {
  std::lock_guard<std::mutex> l(st().m);
  return st().flags;
}

ChannelCall lastChannelCall() {
  std::lock_guard<std::mutex> l(st().m);
  return st().channelCall;
}

namespace {

// A zero or negative len records an empty payload; the return is sendResult when nonzero, else len
// as the bytes sent.
int recordSend(int handle, int channel, const void* data, int len, int type) {
  State& s = st();
  std::lock_guard<std::mutex> l(s.m);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  s.sent.push_back(Sent{handle, channel, std::vector<uint8_t>(p, p + (len > 0 ? len : 0)), type});
  return s.sendResult ? s.sendResult : len;
}

}  // namespace

}  // namespace fakekv

using fakekv::st;

extern "C" {

int KV_GetAPIVersion(void) { return int(KV_API_VERSION); }
int KV_Initialize(void) { return 0; }
int KV_DeInitialize(void) { return 0; }
int KV_SetServInfo(const char* id, const char* serverList) { return id && serverList ? 0 : KV_ERR_INVALID_PARAMETER; }
// vsnprintf truncates a line longer than 511 characters rather than overrunning.
void KV_DebugTrace(const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> l(st().m);
  st().traces.emplace_back(line);
}
int KV_testStart(const char* pServArea) { return pServArea ? int(std::strlen(pServArea)) : 0; }
int KV_testStop(void) { return 0; }

// The count, LAN address (empty for null) and flags are recorded before any result, so every call
// is seen even when blocked.
int KV_Connect(const char* id, uint16_t, int, uint32_t flags, const char* lanAddr) {
  auto& s = st();
  std::unique_lock<std::mutex> l(s.m);
  const std::string sn = id;
  ++s.connects[sn];
  s.lanAddr = lanAddr ? lanAddr : "";
  s.flags = flags;
  auto block = s.blocks.find(sn);
  if (block != s.blocks.end()) {
    const fakekv::ConnectBlock b = block->second;
    // Claims either when claimNow is set or when the delay runs out; claimNow is then cleared for
    // the next connect.
    s.cv.wait_for(l, std::chrono::milliseconds(b.claimDelayMs), [&] { return s.claimNow[sn]; });
    s.claimNow[sn] = false;
    s.claimed[sn] = true;
    // Cleared so a break that came before this claim cannot end it.
    s.broken[sn] = false;
    s.cv.notify_all();  // claimed
    s.cv.wait_for(l, std::chrono::milliseconds(b.maxWaitMs), [&] { return s.broken[sn] || s.givingUp[sn] > 0; });
    s.claimed[sn] = false;
    // A break wins over a pending give-up when both are set; a plain timeout also returns
    // KV_ERR_TIMEOUT without touching the count.
    if (s.broken[sn]) {
      ++s.brokenConnects[sn];
      return KV_ERR_CONNECT_BROKEN;
    }
    if (s.givingUp[sn] > 0) --s.givingUp[sn];
    return KV_ERR_TIMEOUT;
  }
  auto& script = s.connectScript[sn];
  // With no scripted result left the connect returns 5.
  if (script.empty()) return 5;
  const int r = script.front();
  script.pop_front();
  return r;
}

int KV_Connect_Break_By(const char* id) {
  auto& s = st();
  std::lock_guard<std::mutex> l(s.m);
  const std::string sn = id;
  ++s.breaks[sn];
  // A break ends a connect only while one is claimed; otherwise it is just counted.
  if (s.claimed[sn]) {
    s.broken[sn] = true;
    s.cv.notify_all();
  }
  return 0;
}

int KV_CheckSessionInfo(int session, KV_SessionInfo* out) {
  if (!out) return KV_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> l(st().m);
  // The socket is derived from the handle: session 90 gives 190.
  out->socket = 100 + session;
  out->linkMode = st().linkMode[session];
  return 0;
}

int KV_Send(int session, const void* data, int len, uint8_t type) {
  return fakekv::recordSend(session, 0, data, len, type);
}

int KV_SendWithChannel(int session, uint8_t channel, const void* data, int len) {
  return fakekv::recordSend(session, channel, data, len, -1);
}

// A set poll error replaces the pipe size on every call until reset.
int KV_GetP2PBufSizeUsed(int session, int) {
  std::lock_guard<std::mutex> l(st().m);
  auto e = st().pollError.find(session);
  if (e != st().pollError.end()) return e->second;
  return int(st().pipes[session].size());
}

// Example: 2000 bytes queued, *len 512, chunk 40: n = min(512, 2000) = 512, then min(512, 40) =
// 40, so one 40-byte frame per read. An empty pipe returns KV_ERR_TIMEOUT.
int KV_Recv2(int session, void* buf, int* len, int) {
  if (!buf || !len || *len <= 0) return KV_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> l(st().m);
  auto& pipe = st().pipes[session];
  if (pipe.empty()) return KV_ERR_TIMEOUT;
  int n = std::min<int>(*len, int(pipe.size()));
  const int chunk = st().chunk[session];
  if (chunk > 0) n = std::min(n, chunk);
  std::copy(pipe.begin(), pipe.begin() + n, static_cast<uint8_t*>(buf));
  pipe.erase(pipe.begin(), pipe.begin() + n);
  *len = n;
  return 0;
}

int KV_Close(int session) {
  std::lock_guard<std::mutex> l(st().m);
  st().closed.push_back(session);
  return 0;
}

int KV_GetP2PBufSizeUsedWithChannel(int session, uint8_t channel, int readSide) {
  std::lock_guard<std::mutex> l(st().m);
  // Records the call's arguments for lastChannelCall and returns a fixed size.
  st().channelCall = fakekv::ChannelCall{"size", session, channel, readSide, 0, false};
  return 77;
}

int KV_RecvWithChannel(int session, uint8_t channel, void* buf, int* len, int timeoutMs, uint8_t* typeOut) {
  std::lock_guard<std::mutex> l(st().m);
  st().channelCall = fakekv::ChannelCall{"recv", session, channel, len ? *len : -1, timeoutMs, typeOut != nullptr};
  // Fixed byte and type values let a test see that the call's outputs reached the caller.
  if (buf && len && *len > 0) static_cast<uint8_t*>(buf)[0] = 0x5A;
  if (typeOut) *typeOut = 9;
  return 0;
}

}  // extern "C"
