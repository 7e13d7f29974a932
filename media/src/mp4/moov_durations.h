// The length of a finished recording, written into its moov.
//
// The muxer writes the moov before the first fragment (empty_moov +
// delay_moov), when no length is known yet: its mvhd, tkhd and mdhd say 0.
// Readers then take the length from somewhere else: FFmpeg adds up the
// fragments, GStreamer's qtdemux takes the last random access point of the
// mfra, which is short by up to a whole fragment (a player's time line and
// seek bar end early). At a normal close the writer knows every track's
// span, and these duration fields are overwritten in place: a few bytes
// each, no size or offset changes, so the fragments and the mfra stay valid
// whatever becomes of the patch, and a file cut short before its close
// keeps the zeros it always had (fragments need no moov length).
//
// The values are those FFmpeg gives an unfragmented file: mdhd the track's
// own duration in its time scale, tkhd where the track ends on the movie's
// time line (its leading empty edit included), mvhd the latest of them. A
// field too narrow for its value (version 0 boxes hold 32 bits) keeps its 0,
// "unknown", rather than a wrapped length. The tracks' fields are written
// first and mvhd's last, so a file whose mvhd tells a length has its tracks'
// lengths too.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <vector>

namespace kvmedia {

class PrivateOutput;

// The samples one track has had: the first one's time and the end of the
// latest, on the file's time line (which starts at 0), in `timeBase`.
struct TrackSpan {
  bool empty = true;
  int64_t start = 0;
  int64_t end = 0;
  AVRational timeBase{0, 1};

  void add(int64_t time, int64_t duration, AVRational base);
};

// Bytes to write at an offset of the file.
struct BytePatch {
  int64_t offset = 0;
  std::vector<uint8_t> bytes;
};

// The patches that write `tracks` (in the order of the moov's trak boxes)
// into the moov box `moov` (header included), found at `moovOffset` of the
// file. Empty when the box is not laid out as expected: nothing is written
// then.
std::vector<BytePatch> durationPatches(const std::vector<uint8_t>& moov, int64_t moovOffset,
                                       const std::vector<TrackSpan>& tracks);

// Finds the moov at the head of `file` and writes the durations of
// `tracks` into it. 0 when done, or when there is nothing to patch (no moov
// before the first fragment, a layout not as expected); a negative FFmpeg
// error when a write failed (the file is then as valid as before: only
// duration fields were being written).
int writeDurations(const PrivateOutput& file, const std::vector<TrackSpan>& tracks);

}  // namespace kvmedia
