/*
 * Implements the callbacks the library is initialised with. Each call is checked for the shared
 * context, copied into an Event, handed to any hook a test installed on the calling thread, and
 * then stored in the process-wide recorder. The helpers filter recorded events by session and
 * build the fixed authentication token and the APP_init parameters wired to these callbacks.
 */
#include "recorder.h"

#include <cstring>

namespace linktest {

// Only its address matters: both callbacks check that they get it back as their context.
int ctxTag = 0;

Recorder& recorder() {
  // The recorder and both hooks are function-local statics, created on first use and shared by
  // every test in the process.
  static Recorder r;
  return r;
}

std::function<void(const Event&)>& messageHook() {
  static std::function<void(const Event&)> hook;
  return hook;
}

std::function<void(const Event&)>& statusHook() {
  static std::function<void(const Event&)> hook;
  return hook;
}

int recordMsg(const HCHAR* sn, HUINT32 type, HCHAR* data, HUINT32 len, HCHAR* name, HINT32 ft, void* ctx) {
  EXPECT_EQ(ctx, &ctxTag);
  // The name is read up to 18 bytes at most, so it needs no terminator within that range. Status
  // and link mode start at 0 for every event.
  Event e{sn, false, type, {}, name ? std::string(name, strnlen(name, 18)) : "", ft, 0, 0,
          std::this_thread::get_id()};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  e.data.assign(p, p + len);
  // A status must come 56 bytes long, with no name and frame type 127. Its nStatus and nLinkMode
  // are copied out of the MSG_CONN_STATUS struct.
  if (type == E_MSG_CONN_STATUS) {
    EXPECT_EQ(len, 56u);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(ft, 127);
    MSG_CONN_STATUS st;
    std::memcpy(&st, data, sizeof st);
    e.status = st.nStatus;
    e.linkMode = st.nLinkMode;
  }
  // Hooks run before the event is recorded, so a waitFor woken by this event already sees whatever
  // the hook did. A status hook may call back into the library, as the reconnect test does.
  if (type != E_MSG_CONN_STATUS && messageHook()) messageHook()(e);
  if (type == E_MSG_CONN_STATUS && statusHook()) statusHook()(e);
  recorder().add(std::move(e));
  return 0;
}

int recordAv(const HCHAR* sn, HCHAR* frame, HUINT32 len, void* ctx, HUCHAR ft) {
  EXPECT_EQ(ctx, &ctxTag);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(frame);
  // A/V frames carry no name, and their frame type fills both type and frameType.
  recorder().add(Event{sn, true, ft, std::vector<uint8_t>(p, p + len), "", ft, 0, 0, std::this_thread::get_id()});
  return 0;
}

std::vector<int> statuses(const std::vector<Event>& ev, const std::string& sn) {
  std::vector<int> out;
  for (const Event& e : ev)
    if (!e.av && e.sn == sn && e.type == E_MSG_CONN_STATUS) out.push_back(e.status);
  return out;
}

std::vector<Event> avFrames(const std::vector<Event>& ev, const std::string& sn) {
  std::vector<Event> out;
  for (const Event& e : ev)
    if (e.av && e.sn == sn) out.push_back(e);
  return out;
}

MSG_AUTH_REQ token(bool authenticate) {
  MSG_AUTH_REQ t{};
  // Fixed digest bytes 0xA0..0xAF and fixed times, so only nAuthFlag differs between the two
  // tokens.
  for (int i = 0; i < 16; ++i) t.digest[i] = uint8_t(0xA0 + i);
  t.nTime = t.nTime2 = 0x12345678;
  t.nAuthFlag = authenticate ? 1 : 0;
  return t;
}

APP_INIT_PARAM recordingParam(uint8_t encMsg, uint8_t encAV) {
  // Value-initialised, so every field not set here is zero.
  APP_INIT_PARAM p{};
  p.nEncMsg = encMsg;
  p.nEncAV = encAV;
  p.pfnRecvMsg = recordMsg;
  p.pMsgCtx = &ctxTag;
  p.pfnRecvAV = recordAv;
  p.pAVCtx = &ctxTag;
  return p;
}

}  // namespace linktest
