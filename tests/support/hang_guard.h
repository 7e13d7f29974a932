// A call that must return, guarded: when it has not returned within its
// bound, the test program ends at once with the guard's text (a deadlocked
// thread cannot be unwound), so a hang fails promptly on its own message
// instead of at the test's time limit, minutes later.
//
//   {
//     testsupport::HangGuard guard("the link's loss under a recording");
//     camera->update_p2pState(E_CONN_STATUS_DISCONNECTED);
//   }
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class HangGuard {
 public:
  explicit HangGuard(std::string what, int boundMs = 30000)
      : what_(std::move(what)), watch_([this, boundMs] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (cv_.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return done_; })) return;
          std::fprintf(stderr, "Failure: %s did not return within %d ms (a deadlock?)\n", what_.c_str(), boundMs);
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watch_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watch_;
};

// `call()` guarded by a HangGuard of `what`.
template <class F>
void returnsWithin(const std::string& what, F&& call, int boundMs = 30000) {
  HangGuard guard(what, boundMs);
  call();
}

}  // namespace testsupport
