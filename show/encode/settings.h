// What an encoded output (-o show.mp4) asks of the encoder: codec, quality,
// speed, music, DVD. Plain settings, built on every system; the encoding
// itself is show/encode/encoder.h.
#ifndef DRAVIK_SHOW_ENCODE_SETTINGS_H
#define DRAVIK_SHOW_ENCODE_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dravik::show {

enum class VideoCodec {
  kDefault,  // the container's: H.264 for MP4, MKV and MOV, VP9 for WebM, MPEG-2 for MPG
  kH264,
  kH265,
  kVp9,
  kAv1,
  kMpeg2
};

enum class DvdStandard {
  kNone,
  kPal,
  kNtsc
};

struct EncodeSettings {
  VideoCodec codec = VideoCodec::kDefault;
  std::optional<int> quality;      // the codec's constant-quality scale
  std::optional<int64_t> bitrate;  // bits per second, instead of quality
  std::string preset;              // the encoder's speed/size trade; empty: ours
  std::vector<std::string> audio;  // played one after another
  int64_t audioFadeMicros = 2000000;
  bool audioLoop = false;
  DvdStandard dvd = DvdStandard::kNone;
  int threads = 0;  // the encoder's; 0: the processors the show leaves it
};

// Parses --codec; none for a name that is no codec.
std::optional<VideoCodec> ParseVideoCodec(const std::string& text);
const char* VideoCodecName(VideoCodec codec);

// Whether a name asks for an encoded file: .mp4, .m4v, .mkv, .webm, .mov,
// .mpg, .mpeg or .vob, in any case.
bool HasEncodedExtension(const std::string& output);

}  // namespace dravik::show

#endif
