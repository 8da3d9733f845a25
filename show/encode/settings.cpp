/*
 * Translates between the user's text and the encoder settings: codec names to VideoCodec and back
 * through one table, and an output name to whether it means an encoded file.
 */
#include "settings.h"

#include <algorithm>
#include <cctype>

namespace dravik::show {
namespace {

struct CodecName {
  const char* name;
  VideoCodec codec;
};

// kDefault has no entry, so it cannot be asked for by name and VideoCodecName falls through to its
// last line for it.
constexpr CodecName kCodecs[] = {{"h264", VideoCodec::kH264},
                                 {"h265", VideoCodec::kH265},
                                 {"vp9", VideoCodec::kVp9},
                                 {"av1", VideoCodec::kAv1},
                                 {"mpeg2", VideoCodec::kMpeg2}};

}  // namespace

std::optional<VideoCodec> ParseVideoCodec(const std::string& text) {
  for (const CodecName& entry : kCodecs) {
    if (text == entry.name) return entry.codec;
  }
  // A second name for H.265, kept out of the table so that VideoCodecName has one answer, "h265".
  // Names are compared with their case: "HEVC" gives none.
  if (text == "hevc") return VideoCodec::kH265;
  return std::nullopt;
}

const char* VideoCodecName(VideoCodec codec) {
  for (const CodecName& entry : kCodecs) {
    if (entry.codec == codec) return entry.name;
  }
  return "the container's own";
}

bool HasEncodedExtension(const std::string& output) {
  static const char* const kExtensions[] = {"mp4", "m4v", "mkv", "webm", "mov", "mpg", "mpeg", "vob"};
  const size_t dot = output.find_last_of('.');
  // A dot before the last slash belongs to a folder: "show.v2/out" has no extension.
  if (dot == std::string::npos || output.find_first_of("/\\", dot) != std::string::npos) return false;
  std::string extension = output.substr(dot + 1);
  // The unsigned char matters: std::tolower is undefined for negative values, which bytes beyond
  // ASCII may be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                      [&](const char* known) { return extension == known; }) != std::end(kExtensions);
}

}  // namespace dravik::show
