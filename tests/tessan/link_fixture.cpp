/*
 * Sets up each LinkTest on a clean scripted transport and a library freshly initialised with the
 * recording callbacks, and tears both down afterwards. The helpers link a session through the fake
 * and wait for the exact status sequence a session reports.
 */
#include "link_fixture.h"

#include <chrono>
#include <thread>

namespace linktest {

void LinkTest::SetUp() {
  fakekv::reset();
  recorder().clear();
  reinit(0, 0);
}

void LinkTest::TearDown() {
  APP_uninit();
  messageHook() = nullptr;
  statusHook() = nullptr;
  fakekv::reset();
}

void LinkTest::reinit(uint8_t encMsg, uint8_t encAV) {
  // APP_uninit comes first so that a test can initialise again with other encryption flags. While
  // the library is still initialised, a further APP_init changes nothing.
  APP_uninit();
  const APP_INIT_PARAM p = recordingParam(encMsg, encAV);
  ASSERT_EQ(0, APP_init(&p));
}

void LinkTest::connectTo(const std::string& sn, int handle, bool auth, const std::string& key) {
  // The scripted KV_Connect result is also the session handle the fake hands out.
  fakekv::scriptConnect(sn, handle);
  const MSG_AUTH_REQ t = token(auth);
  // An empty key is passed as a null pointer with length 0.
  ASSERT_EQ(0, APP_connect(sn.c_str(), key.empty() ? nullptr : key.data(), int(key.size()), &t, 7, "127.0.0.1"));
  // Without authentication a session goes straight from 1 to 10. With authentication, 10 depends
  // on the camera's answer, so only the token reaching the fake is awaited.
  if (!auth) {
    ASSERT_TRUE(waitStatuses(sn, {1, 10}));
  } else {
    // This session's token went out: its connect thread has its handle.
    const auto tokenSent = [handle] {
      for (const fakekv::Sent& s : fakekv::sent())
        if (s.handle == handle) return true;
      return false;
    };
    // Polls every 10 ms, 6000 times at most, so about a minute.
    for (int i = 0; i < 6000 && !tokenSent(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(tokenSent());
  }
}

bool LinkTest::waitStatuses(const std::string& sn, const std::vector<int>& want, int ms) {
  // Waits until at least as many statuses as wanted have arrived, or `ms` has passed, then
  // compares the sequences exactly. A longer or different sequence fails both the EXPECT and the
  // return value.
  const bool ok = recorder().waitFor([&](const std::vector<Event>& ev) { return statuses(ev, sn).size() >= want.size(); }, ms);
  EXPECT_EQ(statuses(recorder().events(), sn), want);
  return ok && statuses(recorder().events(), sn) == want;
}

}  // namespace linktest
