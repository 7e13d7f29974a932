// The program benches' outer loop: one run per count of dead cameras, each
// printed as it ends, then one summary line per run.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace livebench {

// `measure(index, count)` for each count in turn (index from 1), `print`
// after each, then `summary` of each on a line of its own. True when no
// run failed (a Run's `failed` is empty).
template <class Run>
bool runPerCount(const std::vector<int>& counts, const std::function<Run(int, int)>& measure,
                 const std::function<void(const Run&)>& print, const std::function<std::string(const Run&)>& summary) {
  std::vector<Run> runs;
  for (size_t i = 0; i < counts.size(); ++i) {
    runs.push_back(measure(int(i) + 1, counts[i]));
    print(runs.back());
  }
  bool allDone = true;
  for (const Run& r : runs) {
    std::printf("%s\n", summary(r).c_str());
    allDone = allDone && r.failed.empty();
  }
  std::fflush(stdout);
  return allDone;
}

}  // namespace livebench
