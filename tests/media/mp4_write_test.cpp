// KV_MP4 files checked by ffprobe / ffmpeg: tracks, sizes, timing, frame
// counts and decoded pictures as written, also for a writer never closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <sstream>

#include "KV_MP4.h"
#include "gst_probe.h"
#include "media_assets.h"
#include "mp4_recording.h"
#include "scoped_umask.h"

using namespace media_assets;
using namespace mp4_recording;

namespace {

// Because stat follows links, a dangling symbolic link counts as absent.
bool exists(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0;
}

// ffprobe's view of a file as "streams_stream_0_codec_name" -> "h264" etc.
std::map<std::string, std::string> probe(const std::string& path) {
  // Runs ffprobe with -count_frames so that nb_read_frames is filled in. With flat output and s=_,
  // each line reads like streams_stream_1_sample_rate="8000", and it is split at its first '='
  // with the quotes around the value removed.
  const CommandResult r = run(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_frames,duration:"
      "format=start_time,duration,nb_streams -of flat=s=_ " + quoted(path));
  std::map<std::string, std::string> m;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string v = line.substr(eq + 1);
    if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
    m[line.substr(0, eq)] = v;
  }
  // Callers compare p["exit"] with "0". Keys ffprobe did not print read as empty strings through
  // operator[].
  m["exit"] = std::to_string(r.exitCode);
  return m;
}

// What ffmpeg complains about while decoding the whole file.
std::string decodeErrors(const std::string& path, const std::string& outputOptions = "") {
  const CommandResult r =
      run("ffmpeg -nostdin -v error -i " + quoted(path) + " " + outputOptions + " -f null -");
  // On failure " exit N" is appended, so a decode that fails without printing still differs from
  // the empty string callers expect.
  return r.output + (r.exitCode ? " exit " + std::to_string(r.exitCode) : "");
}

// Returns one entry per video packet in file order, with blank lines dropped. For "flags", the
// tests read a leading 'K' as a key packet and '_' as any other packet.
std::vector<std::string> videoPacketFields(const std::string& path, const char* field) {
  const CommandResult r = run("ffprobe -v error -select_streams v:0 -show_entries packet=" +
                              std::string(field) + " -of csv=p=0 " + quoted(path));
  std::vector<std::string> v;
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) v.push_back(line);
  return v;
}

// Checks four things: the file probes, the first stream has videoFrames decoded pictures, decoding
// raises no complaint, and the first packet is a key frame. The ASSERT on empty flags returns
// before flags[0] is indexed.
void expectPlayable(const std::string& path, int videoFrames, const std::string& decodeOptions = "") {
  auto p = probe(path);
  EXPECT_EQ(p["exit"], "0");
  EXPECT_EQ(p["streams_stream_0_nb_read_frames"], std::to_string(videoFrames));
  EXPECT_EQ(decodeErrors(path, decodeOptions), "");
  const auto flags = videoPacketFields(path, "flags");
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags[0][0], 'K') << "first video packet is not a key frame";
}

// The key picture's slices of an access unit, without the NAL units before
// them (delimiter, parameter sets, SEI).
Bytes keySlicesOnly(const Bytes& au, VideoCodec c) {
  // Scans for each 00 00 01 start code, where i + 3 < size guarantees the header byte exists.
  // H.264 keeps the unit type in the low five bits of that byte, H.265 in bits 1 to 6.
  for (size_t i = 0; i + 3 < au.size(); ++i) {
    if (au[i] != 0 || au[i + 1] != 0 || au[i + 2] != 1) continue;
    const int type = c == VideoCodec::H264 ? (au[i + 3] & 0x1f) : ((au[i + 3] >> 1) & 0x3f);
    // Type 5 for H.264 and 16 to 21 for H.265 are taken as key slices. The first one found, and
    // everything after it, is returned behind a 4-byte start code, so all units before it are
    // dropped. An access unit without one yields an empty Bytes.
    const bool keySlice = c == VideoCodec::H264 ? type == 5 : (type >= 16 && type <= 21);
    if (keySlice) {
      Bytes b = {0, 0, 0, 1};
      b.insert(b.end(), au.begin() + static_cast<ptrdiff_t>(i + 3), au.end());
      return b;
    }
  }
  return {};
}

// Each test runs once per codec. aus() rereads and splits the stream file on every call, so tests
// call it once and keep the result.
class Mp4Write : public ::testing::TestWithParam<VideoCodec> {
 protected:
  TestStream recording() const { return recordingStream(GetParam()); }
  std::vector<Bytes> aus() const { return splitAccessUnits(readFile(streamFile(recording())), GetParam()); }
};

TEST_P(Mp4Write, FileHoldsBothTracksAsWritten) {
  const VideoCodec c = GetParam();
  const auto units = aus();
  ASSERT_EQ(units.size(), 75u);
  // a name as the recorder makes it: blanks and colons
  const std::string path = outPath("rec 2026-12-10 10:00:00.mp4");
  // n is declared outside the block so the counts outlive the writer. The file is only probed
  // after the writer is closed and destroyed.
  Written n;
  {
    Writer w;
    ASSERT_EQ(w.open(path, c), 0);
    // The stamps start at kStart and wrap after picture 37, so picture 38 is stamped kStart +
    // 1520, which is 19 ms. The video track must still read as 75 × 40 ms = 3.000000 s.
    n = writeInterleaved(w, units, c, 0, units.size());
    EXPECT_EQ(KVMP4_Close(w.h()), 0);
  }
  auto p = probe(path);
  EXPECT_EQ(p["exit"], "0");
  EXPECT_EQ(p["format_nb_streams"], "2");
  EXPECT_EQ(p["streams_stream_0_codec_type"], "video");
  EXPECT_EQ(p["streams_stream_0_codec_name"], c == VideoCodec::H264 ? "h264" : "hevc");
  EXPECT_EQ(p["streams_stream_0_width"], "320");
  EXPECT_EQ(p["streams_stream_0_height"], "240");
  EXPECT_EQ(p["streams_stream_0_nb_read_frames"], "75");
  EXPECT_EQ(p["streams_stream_0_duration"], "3.000000");
  EXPECT_EQ(p["streams_stream_1_codec_type"], "audio");
  EXPECT_EQ(p["streams_stream_1_codec_name"], "aac");
  EXPECT_EQ(p["streams_stream_1_sample_rate"], "8000");
  EXPECT_EQ(p["streams_stream_1_channels"], "1");
  // Video offsets run up to 74 × 40 = 2960 ms, and audio is written only while its offset is below
  // the current picture's. Frames 0 to 23 therefore go in (23 × 128 = 2944), while frame 24 at
  // 3072 ms does not.
  EXPECT_EQ(n.audio, 24);  // 0 .. 2944 ms, across the wrap
  EXPECT_EQ(p["streams_stream_1_nb_read_frames"], std::to_string(n.audio));
  char audioDuration[32];
  // 24 frames of 128 ms give "3.072000", in the six-decimal form ffprobe prints.
  snprintf(audioDuration, sizeof audioDuration, "%.6f", n.audio * kAudioStepMs / 1000.0);
  EXPECT_EQ(p["streams_stream_1_duration"], audioDuration);
  EXPECT_EQ(p["format_start_time"], "0.000000");
  EXPECT_EQ(decodeErrors(path), "");
  const auto flags = videoPacketFields(path, "flags");
  ASSERT_EQ(flags.size(), 75u);
  EXPECT_EQ(flags[0][0], 'K');
  // With a key frame every 25 pictures, packets 0 and 25 are key and packet 1 is not.
  EXPECT_EQ(flags[25][0], 'K');
  EXPECT_EQ(flags[1][0], '_');
  // the pictures are those of the stream itself
  const std::string yuv = path + ".yuv";
  // passthrough keeps ffmpeg from duplicating or dropping pictures to match a frame rate. The raw
  // YUV can then be compared byte for byte with the reference pictures.
  ASSERT_EQ(run("ffmpeg -nostdin -v error -y -i " + quoted(path) +
                " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + quoted(yuv))
                .exitCode,
            0);
  EXPECT_TRUE(readFile(yuv) == referencePictures(recording())) << "decoded pictures differ";
}

TEST_P(Mp4Write, SizeComesFromTheParameterSets) {
  const VideoCodec c = GetParam();
  const auto units = aus();
  const struct {
    int w, h;
  } announced[] = {{0, 0}, {640, 480}, {-1, 240}};
  for (const auto& a : announced) {
    const std::string path = outPath("size" + std::to_string(a.w) + ".mp4");
    {
      Writer w;
      ASSERT_EQ(w.open(path, c, a.w, a.h), 0);
      // The counts are discarded here; expectPlayable checks that all 30 pictures reached the
      // file.
      writeInterleaved(w, units, c, 0, 30);
    }  // destroyed without Close: the file is still finished
    auto p = probe(path);
    EXPECT_EQ(p["streams_stream_0_width"], "320") << a.w;
    EXPECT_EQ(p["streams_stream_0_height"], "240") << a.w;
    expectPlayable(path, 30);
  }
}

TEST_P(Mp4Write, NothingIsWrittenBeforeAKeyFrameWithParameterSets) {
  const VideoCodec c = GetParam();
  const auto units = aus();
  const auto audio = audioFrames();
  const std::string path = outPath("refusals.mp4");
  Writer w;
  // Before open, every write returns KV_MEDIA_ERR_STATE. A second open of an already open writer
  // does too, and the first file still records normally afterwards.
  EXPECT_EQ(w.video(units[0], kStart, true), KV_MEDIA_ERR_STATE) << "not open";
  EXPECT_EQ(w.audio(audio[0], kStart), KV_MEDIA_ERR_STATE) << "not open";
  ASSERT_EQ(w.open(path, c), 0);
  EXPECT_EQ(w.open(path, c), KV_MEDIA_ERR_STATE) << "already open";
  // After open, non-key pictures and all audio are refused until a key frame is accepted. Unit 5
  // is not key, since keys fall at 0, 25 and 50.
  EXPECT_EQ(w.video(units[5], kStart, false), KV_MEDIA_ERR_STATE) << "non-key first frame";
  EXPECT_EQ(w.audio(audio[0], kStart), KV_MEDIA_ERR_STATE) << "audio before the first key frame";
  // a key frame whose parameter sets were lost
  const Bytes slicesOnly = keySlicesOnly(units[0], c);
  ASSERT_FALSE(slicesOnly.empty());
  // Without the parameter sets in front of its slices, unit 0 is refused as bad data rather than
  // as a state error.
  EXPECT_EQ(w.video(slicesOnly, kStart, true), KV_MEDIA_ERR_DATA);
  // the recording starts with the next complete key frame
  writeInterleaved(w, units, c, 25, 50);
  EXPECT_EQ(KVMP4_Close(w.h()), 0);
  expectPlayable(path, 50);
}

TEST_P(Mp4Write, RepeatedAndBackwardTimestampsKeepEveryFrame) {
  const VideoCodec c = GetParam();
  const auto units = aus();
  const std::string path = outPath("disorder.mp4");
  {
    Writer w;
    ASSERT_EQ(w.open(path, c), 0);
    // Picture 11 repeats picture 10's stamp. From picture 30 on, stamps drop by 900 ms, so picture
    // 30 lands at offset 1200 − 900 = 300 ms, behind picture 29 at 1160 ms.
    writeInterleaved(w, units, c, 0, 50, [](size_t i, uint32_t tv) {
      if (i == 11) return tv - kVideoStepMs;  // same as the previous frame
      if (i >= 30) return tv - 900;           // the sender's clock stepped back
      return tv;
    });
    EXPECT_EQ(KVMP4_Close(w.h()), 0);
  }
  // frames only 1 ms apart would share a tick of ffmpeg's default 1/25 s
  // output clock, so decode on the file's own time base
  expectPlayable(path, 50, "-enc_time_base:v -1");
  const auto dts = videoPacketFields(path, "dts_time");
  ASSERT_EQ(dts.size(), 50u);
  // Despite the repeated and backward input, the file's decode timestamps must rise strictly, with
  // none of the 50 pictures lost.
  for (size_t i = 1; i < dts.size(); ++i) EXPECT_LT(std::stod(dts[i - 1]), std::stod(dts[i])) << i;
}

// Records `count` units with `audio` in a child process that dies without
// closing the writer, then checks what is on disk.
void expectCrashKeeps(const std::string& path, VideoCodec c, const std::vector<Bytes>& units, size_t count,
                      int width, int height, const AudioFeed& audio, int minFrames) {
  // The child records and then leaves through _exit, which runs no destructors, so the writer is
  // neither closed nor destroyed. The parent inspects the file only after the child has ended.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Writer* w = new Writer;  // never destroyed: the process dies mid-recording
    // Exit code 2 marks a failed open. Exit code 0 only means the writes returned, and the file
    // itself is judged by the parent.
    if (w->open(path, c, width, height) != 0) _exit(2);
    writeInterleaved(*w, units, c, 0, count, audio);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto p = probe(path);
  EXPECT_EQ(p["exit"], "0");
  // Prefixing "0" makes a missing frame count parse as 0 instead of throwing from std::stoi.
  EXPECT_GE(std::stoi("0" + p["streams_stream_0_nb_read_frames"]), minFrames);
  EXPECT_EQ(decodeErrors(path), "");
  EXPECT_EQ(videoPacketFields(path, "flags").at(0)[0], 'K');
  // the desktop's players (GStreamer) play it too, without a close
  EXPECT_EQ(gstDisagreement(path, c), "");
}

TEST_P(Mp4Write, WriterNeverClosedLeavesAPlayableFile) {
  // key frames at 0, 25, 50: everything before the last one is on disk
  expectCrashKeeps(outPath("crash.mp4"), GetParam(), aus(), 60, 320, 240, defaultAudio(), 50);
}

// Turns each pair of hex digits into one byte. A trailing odd digit is ignored, and a non-hex pair
// makes std::stoi throw.
Bytes fromHex(const std::string& hex) {
  Bytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// Damaged parameter sets in front of a key frame: H.265 VPS+SPS+PPS that once
// kept the muxer busy for minutes (while the caller held its record lock),
// and an H.264 key frame whose SPS was overwritten.
TEST_P(Mp4Write, KeyFrameWithDamagedParameterSetsIsRefusedAtOnce) {
  const VideoCodec c = GetParam();
  const auto units = aus();
  Bytes damaged;
  // The H.265 case uses fixed bytes. The H.264 case copies unit 0 and overwrites up to five bytes
  // inside its first SPS.
  if (c == VideoCodec::H265) {
    damaged = fromHex(
        "0000000140016e540a357b702e493fd9e859d738185298886800000001420103523d6430c35f9efead8d551a3da73740"
        "439228fb4ce4ccb16a0db2c775ffcd9cd81bf6294cc3540aa7ebe83e14826d61d42b41dd1f1c5351c785873df03f5000"
        "00000144019bda524f");
  } else {
    damaged = units[0];
    for (size_t i = 0; i + 4 < damaged.size(); ++i) {
      if (damaged[i] == 0 && damaged[i + 1] == 0 && damaged[i + 2] == 1 && (damaged[i + 3] & 0x1f) == 7) {
        // In an H.264 SPS, the three bytes after the header byte hold profile, constraint flags
        // and level. Overwriting from i + 7 therefore damages the fields after them while keeping
        // the start of the SPS.
        for (size_t k = i + 7; k < i + 12 && k < damaged.size(); ++k) damaged[k] = 0xFF;  // past profile and level
        break;
      }
    }
    // If no SPS was found, nothing changed, and the test stops rather than sending an intact
    // frame.
    ASSERT_NE(damaged, units[0]);
  }
  const std::string path = outPath("damaged.mp4");
  // The writes run in a child so that a hang can be cut short and reported, instead of blocking
  // the whole test run.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a stuck write ends the child by signal
    Writer w;
    if (w.open(path, c) != 0) _exit(2);
    // Each failing step exits with its own code, which the parent's failure message spells out.
    if (w.video(damaged, kStart, true) != KV_MEDIA_ERR_DATA) _exit(3);
    writeInterleaved(w, units, c, 25, 50);  // the next good key frame starts the file
    _exit(KVMP4_Close(w.h()) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // SIGALRM ends the child by default, so a signalled status means the work took longer than 20 s.
  ASSERT_FALSE(WIFSIGNALED(status)) << "the damaged key frame kept the writer busy";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: open failed, 3: damaged key frame not refused, 4: close failed";
  expectPlayable(path, 50);
}

TEST_P(Mp4Write, CrashLosesLittleEvenWithoutFurtherKeyFrames) {
  // one key frame, then 13 s of predicted pictures; audio alongside
  const VideoCodec c = GetParam();
  // One key frame among 325 pictures at 160x120. The key interval of 1000 exceeds the picture
  // count, so only picture 0 is key, and the stream lasts 325 × 40 = 13 000 ms.
  const TestStream s{c == VideoCodec::H264 ? "rec_h264_one_key" : "rec_h265_one_key", c, 160, 120, "yuv420p",
                     "yuv420p", 325, 1000};
  const auto units = splitAccessUnits(readFile(streamFile(s)), c);
  ASSERT_EQ(units.size(), 325u);
  // The tone is stretched to 110 frames by cycling through the first 20 (frame 24 copies frame 4,
  // frame 25 copies frame 5, and so on). That covers the 13 s of video; only frames with offsets
  // below 12 960 ms are written.
  AudioFeed audio = defaultAudio();
  while (audio.frames.size() < 110) audio.frames.push_back(audio.frames[audio.frames.size() % 20]);
  // fragments are cut every 10 s at the latest: at least 250 pictures survive
  expectCrashKeeps(outPath("one_key.mp4"), c, units, units.size(), 160, 120, audio, 250);
}

// Naming the instances H264 and H265 puts the codec into each test name, and through outPath into
// each file name.
INSTANTIATE_TEST_SUITE_P(Codecs, Mp4Write, ::testing::Values(VideoCodec::H264, VideoCodec::H265),
                         [](const ::testing::TestParamInfo<VideoCodec>& p) {
                           return p.param == VideoCodec::H264 ? "H264" : "H265";
                         });

// One rate and channel count handed to KVMP4_Open per Mp4AudioFormat case.
struct AudioFormat {
  int rate;
  int channels;
};

class Mp4AudioFormat : public ::testing::TestWithParam<AudioFormat> {};

// The frames carry the audio decode thread's fixed 8 kHz mono header; the
// track must take the rate and channels given to KVMP4_Open, or the sound
// plays at the wrong speed or not at all.
TEST_P(Mp4AudioFormat, TrackTakesTheOpenedFormatNotTheFrameHeaders) {
  const AudioFormat f = GetParam();
  const std::string name = "rec_sine_" + std::to_string(f.rate) + "_" + std::to_string(f.channels);
  const std::string source = ffmpegAsset(
      name + ".aac", "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(f.rate) +
                         ":duration=3 -ac " + std::to_string(f.channels) + " -c:a aac -f adts");
  // The step is 1024 samples in milliseconds, using integer division. For example, 16000 Hz gives
  // 64 ms, 8000 Hz gives 128 ms, and 44100 Hz gives 23 ms (from 23.2).
  AudioFeed audio{splitAdts(readFile(source)), static_cast<uint32_t>(1024 * 1000 / f.rate)};
  // Every frame now carries the same client header, so only the rate and channels given to open
  // can make the track right.
  for (Bytes& frame : audio.frames) frame = withClientHeader(frame);
  const auto units = splitAccessUnits(readFile(streamFile(recordingStream(VideoCodec::H264))), VideoCodec::H264);
  const std::string path = outPath(name + ".mp4");
  Written n;
  {
    Writer w;
    // The writer is opened with this case's rate and channels, not with the format the frame
    // headers state.
    ASSERT_EQ(w.open(path, VideoCodec::H264, 320, 240, f.rate, f.channels), 0);
    n = writeInterleaved(w, units, VideoCodec::H264, 0, units.size(), audio);
    EXPECT_EQ(KVMP4_Close(w.h()), 0);
  }
  auto p = probe(path);
  EXPECT_EQ(p["streams_stream_1_sample_rate"], std::to_string(f.rate));
  EXPECT_EQ(p["streams_stream_1_channels"], std::to_string(f.channels));
  EXPECT_EQ(p["streams_stream_1_nb_read_frames"], std::to_string(n.audio));
  EXPECT_EQ(decodeErrors(path), "");
  // the recorded sound is the source's, sample for sample
  const std::string pcm = path + ".s16";
  ASSERT_EQ(run("ffmpeg -nostdin -v error -y -i " + quoted(path) + " -map 0:a -f s16le " + quoted(pcm)).exitCode, 0);
  const Bytes recorded = readFile(pcm);
  const Bytes reference = readFile(ffmpegAsset(name + ".s16", "-i " + quoted(source) + " -f s16le"));
  // Each AAC frame decodes to 1024 samples per channel at 2 bytes each. For 8000 Hz stereo with 24
  // frames written, that is 24 × 1024 × 2 × 2 = 98 304 bytes.
  const size_t expected = static_cast<size_t>(n.audio) * 1024 * static_cast<size_t>(f.channels) * 2;
  ASSERT_EQ(recorded.size(), expected);
  ASSERT_GE(reference.size(), expected);
  // The recording must equal the start of the source's own decode. The reference may be longer,
  // because frames after the last picture are never written.
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), reference.begin()));
}

// Each format differs from 8000 Hz mono in its rate, its channels, or both.
INSTANTIATE_TEST_SUITE_P(Formats, Mp4AudioFormat,
                         ::testing::Values(AudioFormat{16000, 1}, AudioFormat{8000, 2}, AudioFormat{44100, 2}),
                         [](const ::testing::TestParamInfo<AudioFormat>& p) {
                           return std::to_string(p.param.rate) + "Hz_" + std::to_string(p.param.channels) + "ch";
                         });

TEST(Mp4WriteInterface, OpenRefusesWhatCannotBeRecorded) {
  Writer w;
  const std::string path = outPath("open.mp4");
  // Null and empty paths, opens with no track, and audio without a usable format and without video
  // are all refused with KV_MEDIA_ERR_ARG. A path in a missing folder fails with KV_MEDIA_ERR_IO.
  EXPECT_EQ(KVMP4_Open(w.h(), nullptr, 320, 240, E_CODECID_VIDEO_H264, 8000, 1, 259, 0), KV_MEDIA_ERR_ARG);
  EXPECT_EQ(KVMP4_Open(w.h(), "", 320, 240, E_CODECID_VIDEO_H264, 8000, 1, 259, 0), KV_MEDIA_ERR_ARG);
  EXPECT_EQ(KVMP4_Open(w.h(), path.c_str(), 320, 240, 0, 8000, 1, 0, 0), KV_MEDIA_ERR_ARG) << "no track";
  EXPECT_EQ(KVMP4_Open(w.h(), path.c_str(), 320, 240, 7, 0, 0, 259, 0), KV_MEDIA_ERR_ARG)
      << "audio without a usable format and no video";
  EXPECT_EQ(KVMP4_Open(w.h(), "no_such_folder/x.mp4", 320, 240, 2, 8000, 1, 259, 0), KV_MEDIA_ERR_IO);
  // None of the refused opens may leave a file at path.
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(KVMP4_Open(nullptr, path.c_str(), 320, 240, 2, 8000, 1, 259, 0), KV_MEDIA_ERR_ARG);
  // After only failed opens the writer is still not open, so close reports KV_MEDIA_ERR_STATE.
  EXPECT_EQ(KVMP4_Close(w.h()), KV_MEDIA_ERR_STATE) << "nothing open";
}

TEST(Mp4WriteInterface, FileWithoutAKeyFrameIsRemovedOnClose) {
  const std::string path = outPath("empty.mp4");
  Writer w;
  ASSERT_EQ(w.open(path, VideoCodec::H264), 0);
  // The file exists from open on, so close has to delete it when no key frame ever arrived.
  EXPECT_TRUE(exists(path));
  EXPECT_EQ(KVMP4_Close(w.h()), KV_MEDIA_ERR_EMPTY) << "a removed file is no success";
  EXPECT_FALSE(exists(path));
  // the writer can record the next file
  const auto units = splitAccessUnits(readFile(streamFile(recordingStream(VideoCodec::H264))), VideoCodec::H264);
  const std::string next = outPath("next.mp4");
  // The same handle opens a new file after a close that returned KV_MEDIA_ERR_EMPTY.
  ASSERT_EQ(w.open(next, VideoCodec::H264), 0);
  writeInterleaved(w, units, VideoCodec::H264, 0, 10);
  EXPECT_EQ(KVMP4_Close(w.h()), 0);
  expectPlayable(next, 10);
}

TEST(Mp4WriteInterface, CreateAndDestroy) {
  // Every entry point refuses a null handle, or a null pointer to one, with KV_MEDIA_ERR_ARG.
  // Destroy also resets the caller's handle to null.
  EXPECT_EQ(KVMP4_Create(nullptr), KV_MEDIA_ERR_ARG);
  void* h = nullptr;
  ASSERT_EQ(KVMP4_Create(&h), 0);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(KVMP4_Destroy(&h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(KVMP4_Destroy(nullptr), KV_MEDIA_ERR_ARG);
  const uint8_t b[8] = {};
  EXPECT_EQ(KVMP4_WriteVideo(nullptr, b, 0, 8, 0, 1), KV_MEDIA_ERR_ARG);
  EXPECT_EQ(KVMP4_WriteAudio(nullptr, b, 0, 8, 0), KV_MEDIA_ERR_ARG);
  EXPECT_EQ(KVMP4_Close(nullptr), KV_MEDIA_ERR_ARG);
}

TEST(Mp4WriteInterface, VideoOnlyWhenTheSoundCannotBeDescribed) {
  // no audio frame seen yet (codec 0), or no stream parameters yet (rate 0)
  const struct {
    int rate, channels, codec;
  } cases[] = {{8000, 1, 0}, {0, 0, E_CODECID_AUDIO_AAC}, {8000, 9, E_CODECID_AUDIO_AAC}};
  const auto units = splitAccessUnits(readFile(streamFile(recordingStream(VideoCodec::H264))), VideoCodec::H264);
  const Bytes adts = audioFrames()[0];
  for (const auto& c : cases) {
    const std::string path = outPath("video_only_" + std::to_string(c.rate) + "_" + std::to_string(c.codec) + ".mp4");
    {
      Writer w;
      ASSERT_EQ(KVMP4_Open(w.h(), path.c_str(), 320, 240, E_CODECID_VIDEO_H264, c.rate, c.channels, c.codec, 0), 0);
      for (size_t i = 0; i < 30; ++i) {
        // Unlike in writeInterleaved, each picture here must return exactly 0.
        ASSERT_EQ(w.video(units[i], kStart + static_cast<uint32_t>(i) * kVideoStepMs, isKeyFrame(units[i], VideoCodec::H264)), 0);
        EXPECT_EQ(w.audio(adts, kStart + static_cast<uint32_t>(i) * kVideoStepMs), KV_MEDIA_ERR_STATE);
      }
      EXPECT_EQ(KVMP4_Close(w.h()), 0);
    }
    EXPECT_EQ(probe(path)["format_nb_streams"], "1") << path;
    expectPlayable(path, 30);
  }
}

TEST(Mp4WriteInterface, AudioOnlyRecording) {
  const std::string path = outPath("audio.mp4");
  const auto audio = audioFrames();
  {
    Writer w;
    // Zero size and video codec 0 make an audio-only file. Audio is accepted from the first frame,
    // since no key frame is awaited.
    ASSERT_EQ(KVMP4_Open(w.h(), path.c_str(), 0, 0, 0, 8000, 1, E_CODECID_AUDIO_AAC, 0), 0);
    EXPECT_EQ(w.video(audio[0], kStart, true), KV_MEDIA_ERR_STATE) << "no video track";
    for (size_t a = 0; a < audio.size(); ++a)
      EXPECT_EQ(w.audio(audio[a], kStart + static_cast<uint32_t>(a) * kAudioStepMs), 0);
    EXPECT_EQ(KVMP4_Close(w.h()), 0);
  }
  auto p = probe(path);
  EXPECT_EQ(p["format_nb_streams"], "1");
  EXPECT_EQ(p["streams_stream_0_codec_name"], "aac");
  EXPECT_EQ(p["streams_stream_0_nb_read_frames"], std::to_string(audio.size()));
  // Start time must be 0 even though the audio stamps cross the 32-bit wrap at frame 12 (12 × 128
  // = 1536 ms).
  EXPECT_EQ(p["format_start_time"], "0.000000");
  EXPECT_EQ(decodeErrors(path), "");
}

}  // namespace

// A recording is the user's alone: its file is 0600 whatever the umask,
// from its first moment on.
TEST(Mp4WriteInterface, TheFileIsPrivateWhateverTheUmask) {
  const auto units = splitAccessUnits(readFile(streamFile(recordingStream(VideoCodec::H264))), VideoCodec::H264);
  const struct {
    const char* name;
    mode_t mask;
  } cases[] = {{"umask022", 022}, {"umask000", 0}};
  for (const auto& c : cases) {
    const std::string path = outPath(std::string(c.name) + ".mp4");
    {
      // Each case opens under its own umask, and the mode is read while the file is still open and
      // again after close.
      testsupport::ScopedUmask mask(c.mask);
      Writer w;
      EXPECT_EQ(w.open(path, VideoCodec::H264), 0) << c.name;
      struct stat st {};
      ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name << " while it is written";
      writeInterleaved(w, units, VideoCodec::H264, 0, 10);
      EXPECT_EQ(KVMP4_Close(w.h()), 0);
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    expectPlayable(path, 10);
  }
}

// Whatever has the file's name already is left as it is: an older file
// open to others, a symbolic link to a file (whose target keeps
// its bytes), a dangling link (nothing is made where it points) and a link
// to a folder. The open says EEXIST, and the writer opens another name.
TEST(Mp4WriteInterface, ANameThatExistsIsNeverWrittenThrough) {
  const auto units = splitAccessUnits(readFile(streamFile(recordingStream(VideoCodec::H264))), VideoCodec::H264);
  enum class Kind { OlderFile, LinkToFile, DanglingLink, LinkToFolder };
  const struct {
    const char* name;
    Kind kind;
  } cases[] = {{"older", Kind::OlderFile},
               {"link", Kind::LinkToFile},
               {"dangling", Kind::DanglingLink},
               {"folderlink", Kind::LinkToFolder}};
  const std::string kept = "an older file";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = outPath(std::string(c.name) + ".mp4");
    const std::string target = outPath(std::string(c.name) + "_target");
    // outPath only unlinks, which cannot remove a folder left at target by an earlier LinkToFolder
    // run.
    rmdir(target.c_str());
    switch (c.kind) {
      case Kind::OlderFile:
      case Kind::LinkToFile: {
        const std::string file = c.kind == Kind::OlderFile ? path : target;
        FILE* older = fopen(file.c_str(), "w");
        ASSERT_NE(older, nullptr);
        fputs(kept.c_str(), older);
        fclose(older);
        // Setting 0666 explicitly lets the later check prove that the writer left the mode alone.
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        if (c.kind == Kind::LinkToFile) {
          ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        }
        break;
      }
      case Kind::DanglingLink:
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        break;
      case Kind::LinkToFolder:
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        break;
    }
    testsupport::ScopedUmask mask(0);
    Writer w;
    // errno is cleared so that EEXIST can only have come from this open.
    errno = 0;
    EXPECT_EQ(w.open(path, VideoCodec::H264), KV_MEDIA_ERR_IO);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(KVMP4_Close(w.h()), KV_MEDIA_ERR_STATE);  // nothing was opened
    struct stat st {};
    switch (c.kind) {
      case Kind::OlderFile:
      case Kind::LinkToFile: {
        const std::string file = c.kind == Kind::OlderFile ? path : target;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        const Bytes bytes = readFile(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kept);
        break;
      }
      case Kind::DanglingLink:
        // lstat also sees dangling links, so its failure means no entry of any kind was made at
        // target.
        EXPECT_NE(lstat(target.c_str(), &st), 0) << "a file was made where the link points";
        break;
      case Kind::LinkToFolder:
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        break;
    }
    // For every linked case the name must still be the link itself, not a file put in its place.
    if (c.kind != Kind::OlderFile) {
      ASSERT_EQ(lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    }
    // Another name records as usual.
    const std::string other = outPath(std::string(c.name) + "-2.mp4");
    // The refused open leaves the writer usable, and a new name records in the same pass.
    EXPECT_EQ(w.open(other, VideoCodec::H264), 0);
    writeInterleaved(w, units, VideoCodec::H264, 0, 10);
    EXPECT_EQ(KVMP4_Close(w.h()), 0);
    expectPlayable(other, 10);
  }
}
