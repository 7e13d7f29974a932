/*
 * Runs GStreamer's command-line tools on a media file through run() and turns their output into
 * numbers or decoded bytes. gstDecode builds one qtdemux pipeline per track, sends it to a file
 * and reads that file back for the picture and sound decoders. gstDuration parses the discoverer's
 * text. gstDisagreement weighs both against ffprobe's frame count and length.
 */
#include "gst_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "media_probe.h"

namespace media_assets {

namespace {

// Runs `qtdemux name=d d.<pad> ! <chain> ! filesink` on `path` and returns
// what reached the sink (kept in the test's own folder: the file's may be
// a full disk).
Bytes gstDecode(const std::string& path, const std::string& pad, const std::string& chain) {
  // mkdir's result is not checked: a folder that already exists is fine, and the path is relative
  // to the working directory.
  mkdir("gst_out", 0755);
  // Example: "/rec/a.mp4" with pad "video_0" gives "gst_out/a.mp4.video_0"; a path without '/'
  // gives npos + 1 = 0 and keeps the whole name.
  const std::string out = "gst_out/" + path.substr(path.find_last_of('/') + 1) + "." + pad;
  // Removes an earlier run's output, so the bytes read back come only from this pipeline.
  unlink(out.c_str());
  const CommandResult r = run("gst-launch-1.0 -q filesrc location=" + quoted(path) + " ! qtdemux name=d d." + pad +
                              " ! " + chain + " ! filesink location=" + quoted(out));
  if (r.exitCode != 0) {
    std::fprintf(stderr, "gst-launch-1.0 on %s failed: %s\n", path.c_str(), r.output.c_str());
    return {};
  }
  return readFile(out);
}

}  // namespace

double gstDuration(const std::string& path) {
  const CommandResult r = run("gst-discoverer-1.0 " + quoted(path));
  std::smatch m;
  static const std::regex kDuration("Duration: ([0-9]+):([0-9]+):([0-9]+\\.[0-9]+)");
  // Returns -1 when the tool fails or prints no duration line.
  if (r.exitCode != 0 || !std::regex_search(r.output, m, kDuration)) return -1;
  // Example: "Duration: 0:01:02.500000000" gives 0*3600 + 1*60 + 2.5 = 62.5.
  return std::stod(m[1]) * 3600 + std::stod(m[2]) * 60 + std::stod(m[3]);
}

Bytes gstDecodedPictures(const std::string& path, VideoCodec codec) {
  const char* decode = codec == VideoCodec::H264 ? "h264parse ! avdec_h264" : "h265parse ! avdec_h265";
  return gstDecode(path, "video_0", std::string(decode) + " ! video/x-raw,format=I420");
}

Bytes gstDecodedSound(const std::string& path) {
  return gstDecode(path, "audio_0",
                   "aacparse ! avdec_aac ! audioconvert dithering=none noise-shaping=none ! audio/x-raw,format=S16LE");
}

std::string gstDisagreement(const std::string& path, VideoCodec codec) {
  ProbeVideo video;
  const int frames = decodedVideoFrames(path);
  if (!probeVideo(path, &video) || frames <= 0) return "ffprobe reads no pictures";
  const size_t decoded = gstDecodedPictures(path, codec).size();
  const size_t picture = pictureSize(video.width, video.height);
  std::string why;
  // The count in the message is decoded bytes divided by one picture's size, rounded down.
  if (decoded != size_t(frames) * picture)
    why += "GStreamer decodes " + std::to_string(decoded / picture) + " of " + std::to_string(frames) + " pictures; ";
  const double length = gstDuration(path), probed = probeDuration(path);
  // A length of -1 from gstDuration fails here; a length shorter than ffprobe's passes, and a
  // longer one passes only within 1 ms.
  if (length <= 0 || length > probed + 0.001)
    why += "GStreamer reads " + std::to_string(length) + " s, ffprobe " + std::to_string(probed) + " s";
  return why;
}

}  // namespace media_assets
