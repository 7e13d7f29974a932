/*
 * Builds the shared inputs for the MP4 tests: the H.264 or H.265 test stream, a 3 s AAC tone split
 * into ADTS frames, the codec id handed to KVMP4_Open, and a fresh output path per test. The
 * non-template writeInterleaved keeps every video timestamp as computed.
 */
#include "mp4_recording.h"

#include <sys/stat.h>
#include <unistd.h>

namespace mp4_recording {

using namespace media_assets;

TestStream recordingStream(VideoCodec c) {
  return c == VideoCodec::H264
             ? TestStream{"rec_h264", c, 320, 240, "yuv420p", "yuv420p", 75, 25}
             : TestStream{"rec_h265", c, 320, 240, "yuv420p", "yuv420p", 75, 25};
}

std::vector<Bytes> audioFrames() {
  return splitAdts(readFile(ffmpegAsset(
      "rec_sine_8000.aac",
      "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=3 -ac 1 -c:a aac -f adts")));
}

int codecId(VideoCodec c) { return c == VideoCodec::H264 ? E_CODECID_VIDEO_H264 : E_CODECID_VIDEO_H265; }

std::string outPath(const std::string& name) {
  mkdir("mp4_out", 0755);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = std::string(info->test_suite_name()) + "_" + info->name();
  // Parameterized test names contain '/', which would otherwise name a subfolder under mp4_out.
  for (char& ch : test)
    if (ch == '/') ch = '_';
  const std::string p = "mp4_out/" + test + "_" + name;
  // Removing a leftover file from an earlier run matters because the writer refuses names that
  // already exist.
  unlink(p.c_str());
  return p;
}

AudioFeed defaultAudio() { return {audioFrames(), kAudioStepMs}; }

Written writeInterleaved(Writer& w, const std::vector<Bytes>& aus, VideoCodec c, size_t first, size_t count,
                         const AudioFeed& audio) {
  return writeInterleaved(w, aus, c, first, count, [](size_t, uint32_t tv) { return tv; }, audio);
}

}  // namespace mp4_recording
