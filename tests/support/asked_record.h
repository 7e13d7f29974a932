// The record of a fake window's calls (fake_shell.h, fake_signin_host.h):
// everything it was asked, in order. `Asked` names the member called in its
// `what`. Any thread may note; the record has its lock.
#pragma once

#include <QString>

#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

template <typename Asked>
class AskedRecord {
 public:
  void note(Asked a) {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(std::move(a));
  }
  std::vector<Asked> all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  std::vector<Asked> of(const QString& what) const {
    std::vector<Asked> out;
    for (const Asked& a : all())
      if (a.what == what) out.push_back(a);
    return out;
  }
  int count(const QString& what) const { return int(of(what).size()); }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Asked> asked_;
};

}  // namespace testsupport
