// The length a recording closed normally tells its readers: GStreamer's
// discoverer (the length a desktop video player shows on its time line and
// seek bar) reads the length that was recorded, as ffprobe does, and
// GStreamer decodes every picture and every sound sample of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "gst_probe.h"
#include "media_probe.h"
#include "mp4_recording.h"

using namespace media_assets;
using namespace mp4_recording;

namespace {

// Both readers give lengths to the millisecond.
constexpr double kLengthTolerance = 0.0015;

struct LengthCase {
  const char* name;
  std::optional<TestStream> video;  // none: a recording of sound alone
  enum Sound { NoTrack, Silent, Tone } sound;  // Silent: a sound track that gets no sound
  uint32_t soundDelayMs = 0;  // the camera's first sound stamped behind its first picture
  uint32_t clockJumpMs = 0;   // the camera's clock jumps ahead before pictures 25, 50 and 60
};

constexpr size_t kClockJumps[] = {25, 50, 60};

uint32_t jumpsBefore(size_t picture, uint32_t jumpMs) {
  uint32_t ms = 0;
  for (size_t at : kClockJumps) ms += picture >= at ? jumpMs : 0;
  return ms;
}

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

TestStream oneKeyFrame(VideoCodec c) {
  return {c == VideoCodec::H264 ? "rec_h264_one_key" : "rec_h265_one_key", c, 160, 120, "yuv420p", "yuv420p", 325,
          1000};
}

// The sound of `seconds`, the 3 s tone over and over.
AudioFeed soundFor(double seconds) {
  AudioFeed feed = defaultAudio();
  const size_t tone = feed.frames.size();
  while (feed.frames.size() * kAudioStepMs < seconds * 1000)
    feed.frames.push_back(feed.frames[feed.frames.size() % tone]);
  return feed;
}

std::vector<int> samples(const Bytes& s16le) {
  std::vector<int> out;
  for (size_t i = 0; i + 1 < s16le.size(); i += 2) out.push_back(int16_t(uint16_t(s16le[i] | s16le[i + 1] << 8)));
  return out;
}

class Mp4Length : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Mp4Length, ClosedRecordingIsReadWithItsWholeLength) {
  const LengthCase& c = GetParam();
  const std::string path = outPath("length.mp4");
  double recorded = 0;  // seconds: where the last picture or sound ends
  Written n;
  {
    Writer w;
    if (c.video) {
      const auto units = splitAccessUnits(readFile(streamFile(*c.video)), c.video->codec);
      ASSERT_EQ(units.size(), size_t(c.video->frames));
      AudioFeed sound =
          c.sound == LengthCase::Tone ? soundFor(c.video->frames * kVideoStepMs / 1000.0) : AudioFeed{{}, kAudioStepMs};
      sound.delayMs = c.soundDelayMs;
      ASSERT_EQ(KVMP4_Open(w.h(), path.c_str(), c.video->width, c.video->height, codecId(c.video->codec), 8000, 1,
                           c.sound == LengthCase::NoTrack ? 0 : E_CODECID_AUDIO_AAC, 0),
                0);
      n = writeInterleaved(
          w, units, c.video->codec, 0, units.size(),
          [&c](size_t i, uint32_t tv) { return tv + jumpsBefore(i, c.clockJumpMs); }, sound);
    } else {
      const AudioFeed sound = defaultAudio();
      ASSERT_EQ(KVMP4_Open(w.h(), path.c_str(), 0, 0, 0, 8000, 1, E_CODECID_AUDIO_AAC, 0), 0);
      for (const Bytes& frame : sound.frames) {
        ASSERT_EQ(w.audio(frame, kStart + uint32_t(n.audio) * kAudioStepMs), 0);
        ++n.audio;
      }
    }
    ASSERT_EQ(KVMP4_Close(w.h()), 0);
    const double pictures = n.video * kVideoStepMs + double(jumpsBefore(size_t(n.video), c.clockJumpMs));
    recorded = std::max(pictures, n.audio ? c.soundDelayMs + n.audio * kAudioStepMs : 0.0) / 1000.0;
  }
  ASSERT_EQ(n.audio > 0, c.sound == LengthCase::Tone);
  const double probed = probeDuration(path), discovered = gstDuration(path);
  std::printf("[ figure ] %s: recorded %.3f s, ffprobe reads %.3f s, gst-discoverer-1.0 %.3f s\n", c.name, recorded,
              probed, discovered);
  EXPECT_NEAR(probed, recorded, kLengthTolerance) << "ffprobe";
  EXPECT_NEAR(discovered, recorded, kLengthTolerance) << "gst-discoverer-1.0";
  if (c.video) {
    const Bytes pictures = gstDecodedPictures(path, c.video->codec);
    EXPECT_EQ(pictures.size() / pictureSize(c.video->width, c.video->height), size_t(n.video));
    EXPECT_TRUE(pictures == referencePictures(*c.video)) << "GStreamer's pictures are not the stream's";
  }
  if (n.audio > 0) {
    const auto gst = samples(gstDecodedSound(path));
    EXPECT_EQ(gst.size(), size_t(n.audio) * 1024) << "samples GStreamer decodes";
    const CommandResult ffmpeg = run("ffmpeg -nostdin -v error -i " + quoted(path) + " -map 0:a -f s16le -");
    const auto reference = samples(Bytes(ffmpeg.output.begin(), ffmpeg.output.end()));
    ASSERT_EQ(gst.size(), reference.size());
    for (size_t i = 0; i < gst.size(); ++i)
      ASSERT_LE(std::abs(gst[i] - reference[i]), 1) << "GStreamer's sound is not ffmpeg's at sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, Mp4Length,
    ::testing::Values(
        // three fragments, a key frame each; the sound ends after the pictures
        LengthCase{"H264WithSound", recordingStream(VideoCodec::H264), LengthCase::Tone},
        LengthCase{"H264SilentSoundTrack", recordingStream(VideoCodec::H264), LengthCase::Silent},
        LengthCase{"H264WithoutSoundTrack", recordingStream(VideoCodec::H264), LengthCase::NoTrack},
        LengthCase{"H265WithSound", recordingStream(VideoCodec::H265), LengthCase::Tone},
        LengthCase{"H265WithoutSoundTrack", recordingStream(VideoCodec::H265), LengthCase::NoTrack},
        // the sound track starts with an empty edit
        LengthCase{"H264SoundBehindThePictures", recordingStream(VideoCodec::H264), LengthCase::Tone, 46},
        // one key frame, then 12.96 s of predicted pictures: fragments are cut by time
        LengthCase{"H264OneKeyFrameWithSound", oneKeyFrame(VideoCodec::H264), LengthCase::Tone},
        LengthCase{"H265OneKeyFrameWithSound", oneKeyFrame(VideoCodec::H265), LengthCase::Tone},
        // 108 h: more than the pictures' 32-bit clock holds (74.5 h at 1/16000 s),
        // and a first fragment long enough for the muxer to write 64-bit boxes
        LengthCase{"H264ClockJumpsAhead", recordingStream(VideoCodec::H264), LengthCase::Silent, 0, 36 * 3600 * 1000},
        LengthCase{"SoundAlone", std::nullopt, LengthCase::Tone}),
    [](const ::testing::TestParamInfo<LengthCase>& p) { return std::string(p.param.name); });

}  // namespace
