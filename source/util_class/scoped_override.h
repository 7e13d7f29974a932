// An object of type T put in place of the program's own while the override
// lives (tests: a shell or a sign-in host of their own). One at a time per
// type; made and ended on one thread, current() may be read from any.
#pragma once

#include <atomic>

template <class T>
class ScopedOverride {
 public:
  explicit ScopedOverride(T& put) { slot().store(&put); }
  ~ScopedOverride() { slot().store(nullptr); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

  // The object an override put in place; null when none.
  static T* current() { return slot().load(); }

 private:
  static std::atomic<T*>& slot() {
    static std::atomic<T*> put{nullptr};
    return put;
  }
};
