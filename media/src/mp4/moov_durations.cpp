#include "moov_durations.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <climits>
#include <optional>

#include "private_output.h"

namespace kvmedia {
namespace {

// Ours hold about 1.5 KB; anything near this is not the muxer's moov.
constexpr uint64_t kMaxMoovBytes = 1u << 20;
// Top-level boxes looked at for the moov: ftyp, then moov, as the muxer writes.
constexpr int kMaxHeadBoxes = 8;

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }

struct Box {
  uint32_t type = 0;
  size_t body = 0;  // the first byte after the header
  size_t end = 0;
};

// The boxes directly inside [begin, end) of `buf`, up to the first one
// that does not fit.
std::vector<Box> children(const std::vector<uint8_t>& buf, size_t begin, size_t end) {
  std::vector<Box> out;
  size_t at = begin;
  while (end - at >= 8) {
    uint64_t size = be32(&buf[at]);
    size_t header = 8;
    if (size == 1) {
      if (end - at < 16) break;
      size = be64(&buf[at + 8]);
      header = 16;
    } else if (size == 0) {
      size = end - at;  // to the end of its parent
    }
    if (size < header || size > end - at) break;
    out.push_back({be32(&buf[at + 4]), at + header, at + size_t(size)});
    at += size_t(size);
  }
  return out;
}

std::optional<Box> find(const std::vector<Box>& boxes, uint32_t type) {
  const auto it = std::find_if(boxes.begin(), boxes.end(), [type](const Box& b) { return b.type == type; });
  if (it == boxes.end()) return std::nullopt;
  return *it;
}

// A field of a full box (version and flags first) whose place depends on
// the version: 32 bits wide in version 0, 64 in version 1.
struct Field {
  size_t at = 0;
  int width = 0;  // 0: the box has no such field
};

Field versionedField(const std::vector<uint8_t>& buf, const Box& box, size_t v0At, size_t v1At) {
  if (box.end - box.body < 4) return {};
  const uint8_t version = buf[box.body];
  if (version > 1) return {};
  const Field f{box.body + (version == 0 ? v0At : v1At), version == 0 ? 4 : 8};
  return f.at + size_t(f.width) <= box.end ? f : Field{};
}

// mvhd and mdhd: creation, modification, time scale, duration.
Field headerDuration(const std::vector<uint8_t>& buf, const Box& box) { return versionedField(buf, box, 16, 24); }
// tkhd: creation, modification, track id, reserved, duration.
Field trackDuration(const std::vector<uint8_t>& buf, const Box& box) { return versionedField(buf, box, 20, 28); }

// The time scale of an mvhd or mdhd; 0 when there is none to use.
int timeScale(const std::vector<uint8_t>& buf, const Box& box) {
  if (box.end - box.body < 4) return 0;
  const size_t at = box.body + (buf[box.body] == 0 ? 12 : 20);
  if (buf[box.body] > 1 || at + 4 > box.end) return 0;
  const uint32_t scale = be32(&buf[at]);
  return scale <= uint32_t(INT_MAX) ? int(scale) : 0;
}

void addPatch(std::vector<BytePatch>& out, int64_t moovOffset, Field f, int64_t value) {
  if (f.width == 0 || value < 0 || (f.width == 4 && value > int64_t(UINT32_MAX))) return;
  BytePatch p;
  p.offset = moovOffset + int64_t(f.at);
  for (int shift = 8 * (f.width - 1); shift >= 0; shift -= 8) p.bytes.push_back(uint8_t(uint64_t(value) >> shift));
  out.push_back(std::move(p));
}

int64_t rescaleUp(int64_t value, AVRational from, int scale) {
  return av_rescale_q_rnd(value, from, AVRational{1, scale}, AV_ROUND_UP);
}

}  // namespace

void TrackSpan::add(int64_t time, int64_t duration, AVRational base) {
  if (empty) start = time;
  end = empty ? time + duration : std::max(end, time + duration);
  empty = false;
  timeBase = base;
}

std::vector<BytePatch> durationPatches(const std::vector<uint8_t>& moov, int64_t moovOffset,
                                       const std::vector<TrackSpan>& tracks) {
  const auto top = children(moov, 0, moov.size());
  if (top.size() != 1 || top[0].type != fourcc("moov")) return {};
  const auto inMoov = children(moov, top[0].body, top[0].end);
  const auto mvhd = find(inMoov, fourcc("mvhd"));
  const int movieScale = mvhd ? timeScale(moov, *mvhd) : 0;
  if (movieScale <= 0) return {};
  std::vector<Box> traks;
  for (const Box& b : inMoov)
    if (b.type == fourcc("trak")) traks.push_back(b);
  if (traks.size() != tracks.size()) return {};

  std::vector<BytePatch> out;
  int64_t movieEnd = 0;
  for (size_t i = 0; i < traks.size(); ++i) {
    const TrackSpan& span = tracks[i];
    const auto inTrak = children(moov, traks[i].body, traks[i].end);
    const auto tkhd = find(inTrak, fourcc("tkhd"));
    const auto mdia = find(inTrak, fourcc("mdia"));
    if (!tkhd || !mdia) return {};
    const auto mdhd = find(children(moov, mdia->body, mdia->end), fourcc("mdhd"));
    const int mediaScale = mdhd ? timeScale(moov, *mdhd) : 0;
    if (mediaScale <= 0) return {};
    if (span.empty || span.timeBase.num <= 0 || span.timeBase.den <= 0) continue;  // no sample: stays 0
    const int64_t trackEnd = rescaleUp(span.end, span.timeBase, movieScale);
    addPatch(out, moovOffset, headerDuration(moov, *mdhd), rescaleUp(span.end - span.start, span.timeBase, mediaScale));
    addPatch(out, moovOffset, trackDuration(moov, *tkhd), trackEnd);
    movieEnd = std::max(movieEnd, trackEnd);
  }
  if (movieEnd > 0) addPatch(out, moovOffset, headerDuration(moov, *mvhd), movieEnd);
  return out;
}

int writeDurations(const PrivateOutput& file, const std::vector<TrackSpan>& tracks) {
  int64_t at = 0;
  for (int n = 0; n < kMaxHeadBoxes; ++n) {
    uint8_t head[16];
    if (!file.readAt(at, head, 8)) return 0;
    uint64_t size = be32(head);
    uint64_t header = 8;
    if (size == 1) {
      if (!file.readAt(at + 8, head + 8, 8)) return 0;
      size = be64(head + 8);
      header = 16;
    }
    const uint32_t type = be32(head + 4);
    if (size < header || size > uint64_t(INT64_MAX - at)) return 0;  // 0 too: the last box of the file
    if (type == fourcc("moof") || type == fourcc("mdat")) return 0;   // no moov before the samples
    if (type == fourcc("moov")) {
      if (size > kMaxMoovBytes) return 0;
      std::vector<uint8_t> moov(size_t(size), 0);
      if (!file.readAt(at, moov.data(), moov.size())) return 0;
      for (const BytePatch& p : durationPatches(moov, at, tracks)) {
        const int rc = file.writeAt(p.offset, p.bytes.data(), p.bytes.size());
        if (rc < 0) return rc;
      }
      return 0;
    }
    at += int64_t(size);
  }
  return 0;
}

}  // namespace kvmedia
