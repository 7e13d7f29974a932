/*
 * Follows debug.txt by inode and byte offset. poll() reads only the bytes past offset_, and take()
 * splits them into whole lines, each stamped with the steady time of the read. When debug.txt
 * stops being the followed inode, the rest of debug.old.txt is read first, an unended line is
 * closed, and following restarts on the new file from offset 0. restart() does the same closing so
 * a reused inode still starts from 0. find, count and waitFor scan the collected lines, and at()
 * maps a line's own wall-clock stamp onto the steady clock.
 */
#include "program_log.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "bench_measures.h"

namespace livebench {

ProgramLog::ProgramLog(std::string dataDir)
    : current_(dataDir + "/debug.txt"), old_(dataDir + "/debug.old.txt"), wallMinusSteady_(wallMs() - nowMs()) {}

double ProgramLog::at(size_t i) const {
  const double stamp = lineStampMs(lines_[i]);
  // The min keeps at() no later than the moment the line was read. For example, a stamp that maps
  // to 1020 on a line seen at 1000 gives 1000.
  return stamp < 0 ? seenAt_[i] : std::min(seenAt_[i], stamp - wallMinusSteady_);
}

bool ProgramLog::readRest(const std::string& path) {
  struct stat st {};
  // A missing file or a different inode means the followed file was renamed or replaced. The false
  // return makes poll() switch files.
  if (::stat(path.c_str(), &st) != 0 || st.st_ino != inode_) return false;
  if (st.st_size < offset_) offset_ = 0;  // written afresh under the same inode
  if (st.st_size == offset_) return true;
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset_);
  std::string bytes(size_t(st.st_size - offset_), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  // Trimmed to what was really read, and offset_ advances only by that, so a short read is retried
  // on the next poll.
  bytes.resize(size_t(in.gcount()));
  offset_ += (long long)bytes.size();
  take(bytes, nowMs());
  return true;
}

void ProgramLog::take(const std::string& bytes, double atMs) {
  partial_ += bytes;
  size_t begin = 0;
  for (size_t end; (end = partial_.find('\n', begin)) != std::string::npos; begin = end + 1) {
    size_t length = end - begin;
    // The CR of a CRLF ending is dropped. With "one\r\ntw", the line "one" is taken and "tw" stays
    // in partial_.
    if (length > 0 && partial_[end - 1] == '\r') --length;
    lines_.push_back(partial_.substr(begin, length));
    seenAt_.push_back(atMs);
  }
  // Only the consumed prefix is erased, so an unended tail waits for the bytes that end it.
  partial_.erase(0, begin);
}

size_t ProgramLog::poll() {
  if (inode_ != 0 && !readRest(current_)) {
    // debug.txt is not the file followed any more: that one became
    // debug.old.txt, whose rest is read before the new debug.txt.
    readRest(old_);
    // The old file is finished, so its unended line is closed here instead of being joined with
    // the new file's first bytes.
    if (!partial_.empty()) take("\n", nowMs());
    inode_ = 0;
  }
  struct stat st {};
  // When debug.txt does not exist yet, inode_ stays 0 and a later poll picks the file up from its
  // start.
  if (inode_ == 0 && ::stat(current_.c_str(), &st) == 0) {
    inode_ = st.st_ino;
    offset_ = 0;
    readRest(current_);
  }
  return lines_.size();
}

void ProgramLog::restart() {
  poll();
  if (!partial_.empty()) take("\n", nowMs());
  // Forgetting inode and offset makes the next poll read the new file from byte 0, even under the
  // same inode.
  inode_ = 0;
  offset_ = 0;
}

size_t ProgramLog::find(size_t from, const Match& match) const {
  for (size_t i = from; i < lines_.size(); ++i)
    if (match(lines_[i])) return i;
  // Not found is size() here, while waitFor uses npos.
  return lines_.size();
}

int ProgramLog::count(size_t from, size_t to, const Match& match) const {
  int n = 0;
  // `to` is clamped to the lines read so far, and each accepted line adds a bool worth 1.
  for (size_t i = from; i < std::min(to, lines_.size()); ++i) n += match(lines_[i]);
  return n;
}

size_t ProgramLog::waitFor(size_t from, const Match& match, int timeoutMs) {
  const double end = nowMs() + timeoutMs;
  // Even with timeoutMs 0, one poll and one search happen before giving up.
  for (size_t looked = from;;) {
    poll();
    const size_t at = find(looked, match);
    if (at < lines_.size()) return at;
    // looked moves past lines already checked, so each round scans only newly read lines.
    looked = std::max(looked, lines_.size());
    if (nowMs() >= end) return npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

ProgramLog::Match containing(const std::string& text) {
  return [text](const std::string& line) { return line.find(text) != std::string::npos; };
}

double lineStampMs(const std::string& line) {
  std::tm t{};
  int ms = 0;
  if (std::sscanf(line.c_str(), "[ %d-%d-%d %d:%d:%d:%d ]", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &ms) != 7)
    return -1;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // With -1, mktime decides daylight saving itself for the local time.
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  // mktime's -1 failure is reported as no stamp.
  return seconds == std::time_t(-1) ? -1 : double(seconds) * 1000 + ms;
}

}  // namespace livebench
