// Recordings made through KV_MP4 as the client makes them, for the MP4
// tests: the test streams, a writer handle, and a feed that interleaves
// pictures and sound by time as a camera delivers them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KV_MP4.h"
#include "media_assets.h"

namespace mp4_recording {

using media_assets::Bytes;
using media_assets::VideoCodec;

constexpr uint32_t kStart = 0xFFFFFFFFu - 1500;  // the 32-bit clock wraps 1.5 s in
constexpr uint32_t kVideoStepMs = 40;
constexpr uint32_t kAudioStepMs = 128;  // 1024 samples at 8 kHz

// 320x240, 75 pictures (3 s), a key frame every 25.
media_assets::TestStream recordingStream(VideoCodec c);
// 3 s of a 440 Hz tone, AAC at 8 kHz mono, as ADTS frames.
std::vector<Bytes> audioFrames();
int codecId(VideoCodec c);
// A fresh path under mp4_out/ named after the running test and `name`.
std::string outPath(const std::string& name);

class Writer {
 public:
  Writer() { KVMP4_Create(&h_); }
  ~Writer() { KVMP4_Destroy(&h_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void* h() const { return h_; }
  int open(const std::string& path, VideoCodec c, int w = 320, int h = 240, int rate = 8000,
           int channels = 1) {
    return KVMP4_Open(h_, path.c_str(), w, h, codecId(c), rate, channels, E_CODECID_AUDIO_AAC, 0);
  }
  int video(const Bytes& au, uint32_t ts, bool key) {
    return KVMP4_WriteVideo(h_, au.data(), 0, static_cast<int>(au.size()), ts, key ? 1 : 0);
  }
  int audio(const Bytes& f, uint32_t ts) {
    return KVMP4_WriteAudio(h_, f.data(), 0, static_cast<int>(f.size()), ts);
  }

 private:
  void* h_ = nullptr;
};

struct Written {
  int video = 0;
  int audio = 0;
};

// ADTS frames, the milliseconds between them, and how far the first one is
// stamped behind the first picture.
struct AudioFeed {
  std::vector<Bytes> frames;
  uint32_t stepMs;
  uint32_t delayMs = 0;
};
AudioFeed defaultAudio();

// Writes `count` access units (40 ms apart, from `first`) and the audio frames
// that fall before the last of them, interleaved by time as a camera delivers
// them. `stamp` may override a video timestamp.
template <typename Stamp>
Written writeInterleaved(Writer& w, const std::vector<Bytes>& aus, VideoCodec c, size_t first,
                         size_t count, Stamp stamp, const AudioFeed& audio = defaultAudio()) {
  Written n;
  size_t a = 0;
  for (size_t i = first; i < first + count; ++i) {
    const uint32_t videoOffset = static_cast<uint32_t>(i - first) * kVideoStepMs;
    const uint32_t tv = kStart + videoOffset;  // wraps
    for (; a < audio.frames.size(); ++a, ++n.audio) {
      const uint32_t audioOffset = audio.delayMs + static_cast<uint32_t>(a) * audio.stepMs;
      if (audioOffset >= videoOffset) break;
      EXPECT_EQ(w.audio(audio.frames[a], kStart + audioOffset), 0) << "audio " << a;
    }
    EXPECT_GE(w.video(aus[i], stamp(i - first, tv), isKeyFrame(aus[i], c)), 0) << "video " << i;
    ++n.video;
  }
  return n;
}

Written writeInterleaved(Writer& w, const std::vector<Bytes>& aus, VideoCodec c, size_t first, size_t count,
                         const AudioFeed& audio = defaultAudio());

}  // namespace mp4_recording
