// What GStreamer, the media stack of the Linux desktop's default video
// players, makes of a media file: the length gst-discoverer-1.0 reads (as a
// player's time line shows it) and what qtdemux with the parsers and
// libav decoders delivers, picture by picture and sample by sample.
#pragma once

#include <string>

#include "media_assets.h"

namespace media_assets {

// The length gst-discoverer-1.0 reads, in seconds (-1 when it reads none).
double gstDuration(const std::string& path);

// Every picture of the file's first video track decoded to I420 by
// `qtdemux ! h264parse ! avdec_h264` (h265parse / avdec_h265 for H.265);
// empty when the pipeline fails.
Bytes gstDecodedPictures(const std::string& path, VideoCodec codec);

// The file's first sound track decoded by `qtdemux ! aacparse ! avdec_aac`,
// as interleaved signed 16-bit samples (rounded, not dithered: within one
// step of ffmpeg's conversion); empty when the pipeline fails.
Bytes gstDecodedSound(const std::string& path);

// Whether GStreamer plays a file as ffprobe reads it: "" when it decodes
// every picture ffprobe counts (`codec` video in the first track) and
// reads a length, one no longer than ffprobe's; else what it does instead.
std::string gstDisagreement(const std::string& path, VideoCodec codec);

}  // namespace media_assets
