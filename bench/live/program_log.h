// The program's debug.txt followed while it runs, the way `tail -F` follows
// a log: every whole line once, in the order written, across the program's
// rotation of a full debug.txt into debug.old.txt
// (source/util_class/debug_message_handler.h), with the steady time
// (nowMs()) at which this reader first saw it. Counting a needle in the
// whole debug.txt again and again misses what a rotation moved away and
// rereads megabytes; this reads only what came since the last poll.
// Thread-free: one owner calls poll().
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace livebench {

class ProgramLog {
 public:
  using Match = std::function<bool(const std::string&)>;

  // The log of the data folder `dataDir` (debug.txt, debug.old.txt).
  explicit ProgramLog(std::string dataDir);

  // Reads the lines written since the last poll; the number of lines now.
  size_t poll();
  // A new program starts (and makes a new debug.txt, which may reuse the
  // last one's inode): the next poll follows it from its start. The lines
  // read so far stay.
  void restart();
  size_t size() const { return lines_.size(); }
  const std::string& line(size_t i) const { return lines_[i]; }
  double seenAt(size_t i) const { return seenAt_[i]; }
  // When the line was logged, by its own time stamp (wall clock, ms) on the
  // steady clock; seenAt() for a line without one. Exact whenever this
  // reader polled.
  double at(size_t i) const;

  // The first line at or after `from` that `match` accepts: its index, or
  // size() when none (no new poll).
  size_t find(size_t from, const Match& match) const;
  // The lines in [from, to) that `match` accepts.
  int count(size_t from, size_t to, const Match& match) const;
  // Polls every 50 ms until a line at or after `from` matches, for up to
  // timeoutMs: its index, or npos when none came.
  size_t waitFor(size_t from, const Match& match, int timeoutMs);

  static constexpr size_t npos = size_t(-1);

 private:
  // Reads `path` from offset_ on when it is the file being followed (same
  // inode); false when it is not.
  bool readRest(const std::string& path);
  void take(const std::string& bytes, double atMs);

  std::string current_, old_;
  double wallMinusSteady_;
  ino_t inode_ = 0;  // the file being followed; 0 before the first
  long long offset_ = 0;
  std::string partial_;  // a line not yet ended
  std::vector<std::string> lines_;
  std::vector<double> seenAt_;
};

// A line holding `text`.
ProgramLog::Match containing(const std::string& text);

// The wall-clock time of a line's stamp ("[ 2024-05-01 12:00:00:123 ]: ",
// local time) in ms since 1970; -1 when it has none.
double lineStampMs(const std::string& line);

}  // namespace livebench
