// The encoded output through libavformat, libavcodec and libswresample: the
// encoder module's side (module.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "../output.h"
#include "../output_file.h"
#include "av_text.h"
#include "encoder.h"
#include "module.h"
#include "music.h"

namespace dravik::show {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A dot followed later by a slash belongs to a folder: "a.b/show" has no extension, "Show.MP4" has
// "mp4".
std::string ExtensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  return Lower(path.substr(dot + 1));
}

// Serves both as the upper limit for --bitrate and as the encoder's peak rate.
constexpr int64_t kDvdMaxBitrate = 9000000;
constexpr int64_t kDvdDefaultBitrate = 6000000;
constexpr int kDvdBufferBits = 1835008;  // 224 KiB, the DVD video buffer
// Also the lowest pace for program streams that are not for DVD.
constexpr int kDvdMuxRate = 10080000;
constexpr int kDvdPacketBytes = 2048;

// How one codec is set up: its encoder, quality scale and speed setting.
struct CodecPlan {
  VideoCodec codec;
  const char* encoder;   // the libavcodec encoder
  const char* fallback;  // another encoder of the codec, or null
  // Both bounds are allowed values, and the low end is the best quality.
  int qualityLow, qualityHigh, qualityDefault;
  // The encoder's speed option and whether it takes one of named presets.
  const char* speedOption;
  // When true the preset must be in kNamedPresets and the speed bounds below go unused; when false
  // it is a number within them.
  bool namedPresets;
  int speedLow, speedHigh;
  const char* speedDefault;
  // Whether the encoder copies each frame it is given before the call
  // returns, so that our frame can be handed to it without a copy.
  bool copiesInput;
};

// PlanOf falls back to the first row, so a codec added without a row here would be set up as
// H.264.
const CodecPlan kPlans[] = {
    {VideoCodec::kH264, "libx264", nullptr, 0, 51, 23, "preset", true, 0, 0, "medium", true},
    {VideoCodec::kH265, "libx265", nullptr, 0, 51, 28, "preset", true, 0, 0, "medium", true},
    {VideoCodec::kVp9, "libvpx-vp9", nullptr, 0, 63, 31, "cpu-used", false, -8, 8, "4", true},
    {VideoCodec::kAv1, "libsvtav1", "libaom-av1", 0, 63, 35, "preset", false, 0, 13, "8", true},
    // Keeps frames for reordering: given a copy of its own.
    {VideoCodec::kMpeg2, "mpeg2video", nullptr, 1, 31, 3, nullptr, false, 0, 0, nullptr, false},
};

const char* const kNamedPresets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                     "medium",    "slow",      "slower",   "veryslow", "placebo"};

const CodecPlan& PlanOf(VideoCodec codec) {
  for (const CodecPlan& plan : kPlans) {
    if (plan.codec == codec) return plan;
  }
  return kPlans[0];
}

// The container of an encoded output, with its codecs.
struct Container {
  const char* muxer;
  VideoCodec video;
  const char* audio;
  int64_t audioBitrate;
};

std::optional<Container> ContainerOf(const ShowSpec& spec) {
  // The DVD setting wins over the output's name, whatever its extension.
  if (spec.encode.dvd != DvdStandard::kNone) return Container{"dvd", VideoCodec::kMpeg2, "ac3", 448000};
  const std::string extension = ExtensionOf(spec.output);
  if (extension == "mp4" || extension == "m4v") return Container{"mp4", VideoCodec::kH264, "aac", 192000};
  if (extension == "mov") return Container{"mov", VideoCodec::kH264, "aac", 192000};
  if (extension == "mkv") return Container{"matroska", VideoCodec::kH264, "aac", 192000};
  if (extension == "webm") return Container{"webm", VideoCodec::kVp9, "libopus", 160000};
  if (extension == "mpg" || extension == "mpeg" || extension == "vob") {
    return Container{"vob", VideoCodec::kMpeg2, "mp2", 224000};
  }
  return std::nullopt;
}

VideoCodec CodecFor(const ShowSpec& spec, const Container& container) {
  return spec.encode.codec == VideoCodec::kDefault ? container.video : spec.encode.codec;
}

const AVCodec* VideoEncoder(const CodecPlan& plan) {
  const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoder);
  // The fallback writes the same codec but has options of its own, so code that sets private
  // options must look at the encoder's name. Null means that neither is built in.
  if (codec == nullptr && plan.fallback) codec = avcodec_find_encoder_by_name(plan.fallback);
  return codec;
}

bool IsDvdFrame(const ShowSpec& spec) {
  const bool pal = spec.encode.dvd == DvdStandard::kPal;
  const int lines = pal ? 576 : 480;
  // Cross-multiplied, so the fraction need not be reduced: 60000/2002 passes as 30000/1001, since
  // both products are 60060000.
  const bool rate = pal ? spec.rate.num == 25 * spec.rate.den : spec.rate.num * 1001 == 30000 * spec.rate.den;
  return spec.frame.width == 720 && spec.frame.height == lines && rate;
}

// Rounds down from frame 0 and not frame by frame, so nothing drifts: at 30000/1001, frame 1 is at
// sample 1601 (1601.6) and frame 5 at exactly 8008.
int64_t SamplesAt(int64_t frames, FrameRate rate) {
  // frames / rate seconds of 48 kHz samples; exact in 64 bits for any show
  // that FrameCounts accepts.
  return static_cast<int64_t>(static_cast<long double>(frames) * kMusicRate * rate.den / rate.num);
}

// For pixels lent to the encoder: the caller owns them, so dropping the last reference must free
// nothing.
void NoFree(void*, uint8_t*) {}

size_t FrameBytes(Size frame) {
  return static_cast<size_t>(DravikFrameBytes(frame.width, frame.height, 0));
}

// The work behind the function table at the end, which passes it around as void*. After the
// constructor come the Encode calls, then Finish or Abandon; the destructor abandons whatever is
// left.
class FfmpegEncoder {
 public:
  FfmpegEncoder(const ShowSpec& spec, int64_t framesTotal, int threads);
  ~FfmpegEncoder();
  bool Encode(const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded);
  bool Finish();
  void Abandon();
  const std::string& Error() const;
  std::string FailureNote() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Returns the first reason found, or none. The container comes first because the codec, the muxer
// and the music's encoder follow from it. The output is not opened here.
std::optional<std::string> Refusal(const ShowSpec& spec) {
  av_log_set_level(AV_LOG_ERROR);
  // SVT-AV1 logs on its own; errors only (asked before any thread runs).
  setenv("SVT_LOG", "1", 0);
  const EncodeSettings& e = spec.encode;
  const std::optional<Container> container = ContainerOf(spec);
  if (!container) {
    return "the output " + spec.output + " has no video file name (.mp4, .mkv, .webm, .mov, .mpg): DVD is " +
           "written as an MPEG-2 program stream, as show.mpg";
  }
  // Reached for DVD alone: without that setting "-" has no extension and was refused above.
  if (spec.output == "-") return std::string("an encoded video needs -o FILE, as -o show.mp4");
  const VideoCodec codec = CodecFor(spec, *container);
  const CodecPlan& plan = PlanOf(codec);
  const AVOutputFormat* muxer = av_guess_format(container->muxer, nullptr, nullptr);
  const AVCodec* encoder = VideoEncoder(plan);
  if (muxer == nullptr || encoder == nullptr) {
    return std::string("this build of FFmpeg has no ") + (muxer ? VideoCodecName(codec) : container->muxer) +
           " encoder";
  }
  // The query gives 1 for yes, 0 for no and a negative value when the muxer cannot tell; the last
  // is refused as well.
  if (avformat_query_codec(muxer, encoder->id, FF_COMPLIANCE_NORMAL) != 1) {
    return std::string("--codec ") + VideoCodecName(codec) + ": " + spec.output +
           " cannot hold it (give another codec, or another container)";
  }
  if (e.quality && e.bitrate) return std::string("give --quality or --bitrate, not both");
  if (e.quality && (*e.quality < plan.qualityLow || *e.quality > plan.qualityHigh)) {
    return "--quality " + std::to_string(*e.quality) + ": " + VideoCodecName(codec) + " takes " +
           std::to_string(plan.qualityLow) + " (best) to " + std::to_string(plan.qualityHigh);
  }
  if (!e.preset.empty()) {
    const std::string what = "--preset " + e.preset + ": ";
    if (plan.speedOption == nullptr) return what + VideoCodecName(codec) + " has no presets";
    if (plan.namedPresets) {
      if (std::find(std::begin(kNamedPresets), std::end(kNamedPresets), e.preset) ==
          std::end(kNamedPresets)) {
        return what +
               "give ultrafast, superfast, veryfast, faster, fast, medium, slow, slower, veryslow or "
               "placebo";
      }
    } else {
      char* end = nullptr;
      const long speed = std::strtol(e.preset.c_str(), &end, 10);
      // The whole text has to be a number: "8x" stops at the x, and a word such as "fast" stops at
      // its first letter.
      if (e.preset.empty() || *end != '\0' || speed < plan.speedLow || speed > plan.speedHigh) {
        return what + VideoCodecName(codec) + " takes " + std::to_string(plan.speedLow) + " (slowest) to " +
               std::to_string(plan.speedHigh) + " (fastest)";
      }
    }
  }
  if (e.dvd != DvdStandard::kNone) {
    // Happens when another codec was asked for by name, since the default for DVD is MPEG-2
    // already.
    if (codec != VideoCodec::kMpeg2) return std::string("--dvd: a DVD holds MPEG-2 video only");
    if (!IsDvdFrame(spec)) {
      return std::string("--dvd: a DVD frame is 720x") +
             (e.dvd == DvdStandard::kPal ? "576 at 25" : "480 at 29.97") + " frames per second";
    }
    if (e.quality) return std::string("--quality: a DVD is written at a bit rate (give --bitrate)");
    if (e.bitrate && (*e.bitrate > kDvdMaxBitrate || *e.bitrate < 1000000)) {
      return "--bitrate: a DVD takes 1000k to " + std::to_string(kDvdMaxBitrate / 1000) + "k";
    }
  }
  if (spec.scan != Scan::kProgressive && codec != VideoCodec::kMpeg2 && codec != VideoCodec::kH264) {
    return std::string("--interlaced: ") + VideoCodecName(codec) +
           " is written progressive here (give h264 or mpeg2)";
  }
  // A missing music encoder matters only when there is music.
  if (avcodec_find_encoder_by_name(container->audio) == nullptr && !e.audio.empty()) {
    return std::string("this build of FFmpeg has no ") + container->audio + " encoder for the music";
  }
  try {
    // Built just to see whether it throws, and dropped at once.
    Music music(e.audio, false, true);
  } catch (const EncoderError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

int64_t MusicLength(const std::vector<std::string>& files) {
  Music music(files, false, true);
  // One second of stereo samples, the left and right values alternating.
  std::vector<float> block(static_cast<size_t>(kMusicRate) * kMusicChannels);
  int64_t samples = 0;
  // Silence follows the end: count whole blocks, then the last one's music.
  while (!music.Ended()) {
    music.Read(block.data(), kMusicRate);
    if (!music.Ended()) {
      samples += kMusicRate;
      continue;
    }
    // Steps back over sample pairs that are zero in both channels. If the last sound is pair 11999
    // of the block, 12000 samples are added, which is 250000 microseconds at 48 kHz.
    int64_t last = kMusicRate;
    while (last > 0 && block[2 * (last - 1)] == 0.0f && block[2 * (last - 1) + 1] == 0.0f) --last;
    samples += last;
  }
  return samples * kMicrosPerSecond / kMusicRate;
}

// Owns the FFmpeg objects. As a member of its own it is destroyed even when FfmpegEncoder's
// constructor throws, so what was opened by then is freed.
struct FfmpegEncoder::State {
  // Held by reference, so the caller's ShowSpec has to outlive the encoder.
  const ShowSpec& spec;
  std::string finalPath;
  // Empty when the output is a pipe or a device, which is written directly.
  std::optional<StagedFile> staged;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVStream* videoStream = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* audioStream = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* audioFrame = nullptr;
  std::unique_ptr<Music> music;
  bool copiesInput = false;
  bool headerWritten = false;
  // The number of the next frame, which is also its timestamp because the video time base is one
  // frame.
  int64_t nextPts = 0;
  int64_t audioPts = 0;  // samples handed to the audio encoder
  int64_t samplesTotal = 0;
  int64_t fadeSamples = 0;
  std::vector<float> mix;
  std::string error;

  explicit State(const ShowSpec& s) : spec(s) {}
  ~State() {
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      // Freeing the format context does not close its output, so that is done first.
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // For failures while opening; once the encoder runs, errors are kept in error and reported by a
  // false result.
  [[noreturn]] void Fail(const std::string& why) { throw EncoderError(why); }

  // Returns false so that a caller can note the reason and leave in one statement.
  bool Failed(const std::string& what, int result) {
    error = what + ": " + AvText(result);
    return false;
  }

  // Writes every packet the encoder has ready.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      const int received = avcodec_receive_packet(codec, packet);
      // EAGAIN means that the encoder wants more input, EOF that it has been flushed; both mean
      // there is nothing left to write now.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return Failed("the encoder failed", received);
      // The muxer may have replaced the stream's time base when the header was written, so
      // timestamps are converted from the encoder's.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves it blank, so one packet serves both streams. It
      // also orders the packets of the two streams by time.
      const int written = av_interleaved_write_frame(format, packet);
      if (written < 0) return Failed("cannot write to " + finalPath, written);
    }
  }

  // The music up to the show's time at frame `frames`; with last, every
  // sample up to it, else whole audio frames.
  bool AudioUpTo(int64_t frames, bool last) {
    if (audio == nullptr) return true;
    // Runs after each video frame, so that the sound keeps pace with the picture and the muxer has
    // little to hold back.
    const int64_t target = std::min(SamplesAt(frames, spec.rate), samplesTotal);
    // A frame size of 0 means that the encoder takes any number of samples.
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    while (audioPts < target) {
      const int64_t count = std::min<int64_t>(frameSize, target - audioPts);
      // A short frame is allowed as the last one only, so the rest waits: with frames of 1152
      // samples at 25 frames per second, the first picture reaches sample 1920, one frame goes out
      // and 768 samples stay for later.
      if (count < frameSize && !last) break;
      mix.resize(static_cast<size_t>(count) * kMusicChannels);
      try {
        music->Read(mix.data(), count);
      } catch (const EncoderError& failure) {
        error = failure.what();
        return false;
      }
      // The fade-out over the show's last fadeSamples.
      for (int64_t i = 0; i < count; ++i) {
        const int64_t left = samplesTotal - (audioPts + i);
        // left is at least 1, so a fade of 0 samples skips every sample here and the division
        // below is not reached.
        if (left >= fadeSamples) continue;
        // Falls in a straight line to the end: with a fade of 48000 samples, the one with 24000
        // left is halved.
        const float gain = static_cast<float>(left) / static_cast<float>(fadeSamples);
        mix[2 * i] *= gain;
        mix[2 * i + 1] *= gain;
      }
      // The encoder may still hold the last frame's buffer, so each round lets go of it and gets a
      // new one.
      av_frame_unref(audioFrame);
      audioFrame->format = audio->sample_fmt;
      audioFrame->sample_rate = kMusicRate;
      av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
      audioFrame->nb_samples = static_cast<int>(count);
      int result = av_frame_get_buffer(audioFrame, 0);
      if (result < 0) return Failed("not enough memory for the music", result);
      Store(count);
      // Counted in samples, matching the audio time base of one sample.
      audioFrame->pts = audioPts;
      audioPts += count;
      result = avcodec_send_frame(audio, audioFrame);
      if (result < 0) return Failed("the music encoder failed", result);
      if (!Drain(audio, audioStream)) return false;
    }
    return true;
  }

  // The mixed samples into the audio frame, in the encoder's sample format.
  void Store(int64_t count) {
    // mix holds left and right alternately. The planar format wants one array per channel, the
    // other two take the samples in the order they have.
    switch (audio->sample_fmt) {
      case AV_SAMPLE_FMT_FLTP:
        for (int c = 0; c < kMusicChannels; ++c) {
          float* plane = reinterpret_cast<float*>(audioFrame->data[c]);
          for (int64_t i = 0; i < count; ++i) plane[i] = mix[2 * i + c];
        }
        break;
      case AV_SAMPLE_FMT_FLT:
        std::memcpy(audioFrame->data[0], mix.data(), mix.size() * sizeof(float));
        break;
      // Right for 16-bit samples alone; OpenAudio picks no format beyond the three handled here.
      default: {  // AV_SAMPLE_FMT_S16
        int16_t* out = reinterpret_cast<int16_t*>(audioFrame->data[0]);
        for (size_t i = 0; i < mix.size(); ++i) {
          // Samples beyond full scale are cut off first, since they would not fit in 16 bits: 1.5
          // becomes 32767.
          out[i] = static_cast<int16_t>(std::lrint(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
        }
        break;
      }
    }
  }

  // A new or regular file is written beside the output, so that the move
  // into place is a rename; a pipe or a device in place, as it is. Returns
  // whether the output can seek.
  bool OpenOutput() {
    std::string path = finalPath;
    try {
      if (StagedFile::Stages(finalPath)) {
        staged.emplace(StagedFile::Create(finalPath));
        path = staged->Path();
      }
    } catch (const OutputError& error) {
      // Turned into an EncoderError, the type this class throws for its other failures to open.
      Fail(error.what());
    }
    const int opened = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (opened < 0) Fail(finalPath + ": " + AvText(opened));
    // The constructor uses the answer to choose how MP4 and MOV are laid out.
    return (format->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
  }

  void OpenVideo(const Container& container, int threads, int64_t framesTotal) {
    const VideoCodec codec = CodecFor(spec, container);
    const CodecPlan& plan = PlanOf(codec);
    const AVCodec* encoder = VideoEncoder(plan);
    if (encoder == nullptr)
      Fail(std::string("this build of FFmpeg has no ") + VideoCodecName(codec) + " encoder");
    copiesInput = plan.copiesInput;
    video = avcodec_alloc_context3(encoder);
    // Made before the music's stream, so the video is stream 0.
    videoStream = avformat_new_stream(format, nullptr);
    if (video == nullptr || videoStream == nullptr) Fail("not enough memory for the encoder");
    AVCodecContext* c = video;
    c->width = spec.frame.width;
    c->height = spec.frame.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, the unit nextPts counts in.
    c->time_base = AVRational{static_cast<int>(spec.rate.den), static_cast<int>(spec.rate.num)};
    c->framerate = AVRational{static_cast<int>(spec.rate.num), static_cast<int>(spec.rate.den)};
    // A numerator of 0 leaves the pixel shape unset.
    if (spec.sampleAspect.num != 0) {
      c->sample_aspect_ratio = AVRational{spec.sampleAspect.num, spec.sampleAspect.den};
    }
    // Our conversion: BT.601 coefficients, limited range, each chroma sample
    // the mean of a 2 x 2 block.
    const bool pal = spec.frame.height == 576;
    c->color_range = AVCOL_RANGE_MPEG;
    // These fields label the pixels for players and convert nothing. A height of 576 gets the PAL
    // labels, any other height the NTSC ones.
    c->colorspace = pal ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
    c->color_primaries = pal ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->chroma_sample_location = AVCHROMA_LOC_CENTER;
    c->thread_count = threads;
    // A DVD is coded with the interlaced tools even when the show is progressive, and is then
    // marked top field first.
    const bool interlaced = spec.scan != Scan::kProgressive || spec.encode.dvd != DvdStandard::kNone;
    if (interlaced) {
      c->field_order = spec.scan == Scan::kBottomFieldFirst ? AV_FIELD_BB : AV_FIELD_TT;
      c->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
    }
    // Containers such as MP4 keep the codec's headers once in the file header instead of in the
    // stream.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const EncodeSettings& e = spec.encode;
    AVDictionary* options = nullptr;
    if (plan.speedOption) {
      av_dict_set(&options, plan.speedOption, e.preset.empty() ? plan.speedDefault : e.preset.c_str(), 0);
    }
    // A given bit rate wins. Otherwise MPEG-2 gets a fixed quantiser and the other codecs a crf; a
    // DVD without a bit rate matches no branch and gets its default further down.
    if (e.bitrate) {
      c->bit_rate = *e.bitrate;
    } else if (codec == VideoCodec::kMpeg2 && e.dvd == DvdStandard::kNone) {
      c->flags |= AV_CODEC_FLAG_QSCALE;
      // The quantiser is passed in FFmpeg's lambda units, 118 to a step: the default of 3 becomes
      // 354.
      c->global_quality = FF_QP2LAMBDA * e.quality.value_or(plan.qualityDefault);
    } else if (codec != VideoCodec::kMpeg2) {
      av_dict_set_int(&options, "crf", e.quality.value_or(plan.qualityDefault), 0);
      if (codec == VideoCodec::kVp9) {
        // With a bit rate of 0, VP9 takes crf as constant quality; otherwise the rate would cap
        // it.
        c->bit_rate = 0;
        av_dict_set(&options, "row-mt", "1", 0);
      }
    }
    // The threads the show leaves it, and errors only on standard error.
    const std::string count = std::to_string(threads);
    if (codec == VideoCodec::kH265) {
      av_dict_set(&options, "x265-params", ("log-level=error:pools=" + count).c_str(), 0);
    } else if (codec == VideoCodec::kAv1 && std::strcmp(encoder->name, "libsvtav1") == 0) {
      // This option belongs to SVT-AV1, so the encoder's name is tested and not just the codec:
      // the fallback for AV1 goes by thread_count.
      av_dict_set(&options, "svtav1-params", ("lp=" + count).c_str(), 0);
    }
    // B-frames make the encoder hold pictures back to reorder them, so it cannot work on pixels
    // that the caller will reuse.
    if (codec == VideoCodec::kMpeg2) c->max_b_frames = 2;
    if (e.dvd != DvdStandard::kNone) {
      // About 0.6 seconds between key frames in both standards: 15 at 25 and 18 at 29.97 frames
      // per second.
      c->gop_size = e.dvd == DvdStandard::kPal ? 15 : 18;
      if (!e.bitrate) c->bit_rate = kDvdDefaultBitrate;
      c->rc_max_rate = kDvdMaxBitrate;
      c->rc_min_rate = 0;
      // Together with the peak rate this bounds how much a player has to buffer.
      c->rc_buffer_size = kDvdBufferBits;
    } else if (codec == VideoCodec::kMpeg2) {
      c->gop_size = 15;
    }
    (void)framesTotal;
    const int opened = avcodec_open2(c, encoder, &options);
    // Opening leaves the entries it did not use in the dictionary, so it has to be freed on
    // success too.
    av_dict_free(&options);
    if (opened < 0)
      Fail(std::string("the ") + VideoCodecName(codec) + " encoder cannot start: " + AvText(opened));
    // Copied after opening, because opening is what fills in the codec's headers.
    if (avcodec_parameters_from_context(videoStream->codecpar, c) < 0)
      Fail("not enough memory for the encoder");
    // A wish, which the muxer may change when it writes the header; Drain converts for that.
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;
    videoStream->sample_aspect_ratio = c->sample_aspect_ratio;
  }

  void OpenAudio(const Container& container) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(container.audio);
    if (encoder == nullptr) Fail(std::string("this build of FFmpeg has no ") + container.audio + " encoder");
    audio = avcodec_alloc_context3(encoder);
    audioStream = avformat_new_stream(format, nullptr);
    audioFrame = av_frame_alloc();
    if (audio == nullptr || audioStream == nullptr || audioFrame == nullptr) {
      Fail("not enough memory for the music encoder");
    }
    AVCodecContext* c = audio;
    c->sample_rate = kMusicRate;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = container.audioBitrate;
    c->time_base = AVRational{1, kMusicRate};
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    // Takes the first of the two float formats that the encoder lists, planar before packed; S16
    // doubles as the mark that none was found yet. libopus lists S16 and FLT and gets FLT, while
    // mp2 stays with S16.
    for (const AVSampleFormat wanted : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT}) {
      for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == wanted && c->sample_fmt == AV_SAMPLE_FMT_S16) c->sample_fmt = wanted;
      }
    }
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(c, encoder, nullptr);
    if (opened < 0) Fail(std::string("the music encoder cannot start: ") + AvText(opened));
    if (avcodec_parameters_from_context(audioStream->codecpar, c) < 0)
      Fail("not enough memory for the music");
    audioStream->time_base = c->time_base;
  }
};

// The encoders open before the output, so one that cannot start leaves no temporary file. All
// streams have to exist before the header is written, and encoding may begin only after it.
FfmpegEncoder::FfmpegEncoder(const ShowSpec& spec, int64_t framesTotal, int threads)
    : state_(std::make_unique<State>(spec)) {
  av_log_set_level(AV_LOG_ERROR);
  State& s = *state_;
  s.finalPath = spec.output;
  const std::optional<Container> container = ContainerOf(spec);
  if (!container) s.Fail("the output " + spec.output + " has no video file name");
  avformat_alloc_output_context2(&s.format, nullptr, container->muxer, nullptr);
  s.packet = av_packet_alloc();
  if (s.format == nullptr || s.packet == nullptr) s.Fail("not enough memory for the encoder");
  s.OpenVideo(*container, threads, framesTotal);
  if (!spec.encode.audio.empty()) {
    s.music = std::make_unique<Music>(spec.encode.audio, spec.encode.audioLoop, false);
    s.samplesTotal = SamplesAt(framesTotal, spec.rate);
    // A fade longer than the show is cut to the show, so it then starts at the first sample.
    s.fadeSamples = std::min(s.samplesTotal, spec.encode.audioFadeMicros * kMusicRate / kMicrosPerSecond);
    s.OpenAudio(*container);
  }
  AVDictionary* options = nullptr;
  if (spec.encode.dvd != DvdStandard::kNone) {
    s.format->packet_size = kDvdPacketBytes;
    av_dict_set_int(&options, "muxrate", kDvdMuxRate, 0);
  } else if (std::strcmp(container->muxer, "vob") == 0) {
    // Constant quality has no bit rate to pace the stream by: pace it as
    // fast as uncompressed frames would come.
    const int64_t most = ((int64_t{1} << 22) - 1) * 400;
    // I420 takes 12 bits a pixel: 720 x 576 at 25 frames per second is 124416000 bits a second.
    const int64_t raw = int64_t{spec.frame.width} * spec.frame.height * 12 * spec.rate.num / spec.rate.den;
    // Kept between the DVD rate and the most that the stream's 22-bit rate field can hold, which
    // counts in steps of 400 bits a second.
    av_dict_set_int(&options, "muxrate", std::min(most, std::max<int64_t>(raw, kDvdMuxRate)), 0);
  }
  // MP4 and MOV into a pipe: in fragments, the index first.
  const bool mov = std::strcmp(container->muxer, "mp4") == 0 || std::strcmp(container->muxer, "mov") == 0;
  // OpenOutput stands first in the condition because it has to run for every container. A pipe
  // cannot go back to fill in the index, hence the fragments.
  if (!s.OpenOutput() && mov) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
  const int written = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (written < 0) {
    // Called by hand, as the destructor does not run when the constructor throws.
    Abandon();
    s.Fail("cannot start " + s.finalPath + ": " + AvText(written));
  }
  s.headerWritten = true;
}

FfmpegEncoder::~FfmpegEncoder() {
  // Runs after a successful Finish too, so it relies on Discard leaving a committed file alone.
  Abandon();
}

// One AVFrame is filled once and sent copies times with a new timestamp, so a still picture costs
// no further copying here.
bool FfmpegEncoder::Encode(const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded) {
  State& s = *state_;
  AVFrame* picture = av_frame_alloc();
  if (picture == nullptr) {
    s.error = "not enough memory for a frame";
    return false;
  }
  const int width = s.spec.frame.width;
  const int height = s.spec.frame.height;
  const size_t luma = static_cast<size_t>(width) * height;
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = width;
  picture->height = height;
  bool ok = true;
  if (s.copiesInput) {
    // Our planes as they are: the encoder copies them before it returns.
    picture->buf[0] = av_buffer_create(const_cast<uint8_t*>(frame), FrameBytes(s.spec.frame), NoFree, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    picture->data[0] = const_cast<uint8_t*>(frame);
    // The planes lie back to back: for 720 x 576 they start at 0, 414720 and 518400. Width and
    // height have to be even for this to hold.
    picture->data[1] = picture->data[0] + luma;
    picture->data[2] = picture->data[1] + luma / 4;
    picture->linesize[0] = width;
    picture->linesize[1] = picture->linesize[2] = width / 2;
    ok = picture->buf[0] != nullptr;
  } else {
    // One copy the encoder may keep for all the copies.
    ok = av_frame_get_buffer(picture, 0) == 0;
    if (ok) {
      const uint8_t* planes[4] = {frame, frame + luma, frame + luma + luma / 4, nullptr};
      const int strides[4] = {width, width / 2, width / 2, 0};
      // The encoder's rows may be padded, so the planes are copied with separate strides for each
      // side.
      av_image_copy(picture->data, picture->linesize, planes, strides, AV_PIX_FMT_YUV420P, width, height);
    }
  }
  if (!ok) {
    av_frame_free(&picture);
    s.error = "not enough memory for a frame";
    return false;
  }
  const bool interlaced = s.video->field_order == AV_FIELD_TT || s.video->field_order == AV_FIELD_BB;
  picture->interlaced_frame = interlaced ? 1 : 0;
  picture->top_field_first = s.video->field_order == AV_FIELD_TT ? 1 : 0;
  // With a fixed quantiser the encoder reads the quality from the frame, so setting it on the
  // context alone is not enough.
  if (s.video->flags & AV_CODEC_FLAG_QSCALE) picture->quality = s.video->global_quality;
  bool going = true;
  for (int64_t i = 0; i < copies && going; ++i) {
    // A wait of 0 just polls. A cancel returns false without touching error, unlike a failure.
    if (WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) {
      going = false;
      break;
    }
    picture->pts = s.nextPts;
    // The encoder has room for the frame because Drain emptied it after the one before.
    const int sent = avcodec_send_frame(s.video, picture);
    if (sent < 0) {
      going = s.Failed("the encoder failed", sent);
      break;
    }
    ++s.nextPts;
    going = s.Drain(s.video, s.videoStream) && s.AudioUpTo(s.nextPts, false);
    // A copy counts once its ready packets and the music up to its end have been written.
    if (going) ++*encoded;
  }
  av_frame_free(&picture);
  return going;
}

bool FfmpegEncoder::Finish() {
  State& s = *state_;
  // The header flag is cleared by Abandon and by an earlier Finish, so a call after either stops
  // here.
  if (!s.headerWritten) return false;
  bool ok = true;
  // A null frame tells the encoder that no more will come; Drain then collects the pictures it had
  // held back.
  int result = avcodec_send_frame(s.video, nullptr);
  if (result < 0) ok = s.Failed("the encoder failed", result);
  ok = ok && s.Drain(s.video, s.videoStream);
  if (ok && s.audio) {
    // A cancelled show ends its music with its last frame.
    s.samplesTotal = std::min(s.samplesTotal, SamplesAt(s.nextPts, s.spec.rate));
    // With last set, the samples left over go out as a short final frame.
    ok = s.AudioUpTo(s.nextPts, true);
    if (ok && (result = avcodec_send_frame(s.audio, nullptr)) < 0)
      ok = s.Failed("the music encoder failed", result);
    ok = ok && s.Drain(s.audio, s.audioStream);
  }
  if (ok && (result = av_write_trailer(s.format)) < 0)
    ok = s.Failed("cannot write to " + s.finalPath, result);
  s.headerWritten = false;
  // Write errors can stay noted in the output context, so this is read before closing frees it.
  if (ok && s.format->pb->error < 0) ok = s.Failed("cannot write to " + s.finalPath, s.format->pb->error);
  // Closed even after a failure. Closing writes out what is still buffered, so a full disk may
  // show up here first.
  result = avio_closep(&s.format->pb);
  if (ok && result < 0) ok = s.Failed("cannot write to " + s.finalPath, result);
  if (!ok) {
    Abandon();
    return false;
  }
  // The file has to be complete and closed before it is moved into place. Without a staged file
  // there is nothing to move, and the result is success.
  if (auto failure = s.staged ? s.staged->Commit() : std::nullopt) {
    s.error = *failure;
    return false;
  }
  return true;
}

void FfmpegEncoder::Abandon() {
  State& s = *state_;
  // Closing sets the pointer to null, so a second call skips it.
  if (s.format && s.format->pb) avio_closep(&s.format->pb);
  s.headerWritten = false;
  if (s.staged) s.staged->Discard();
}

std::string FfmpegEncoder::FailureNote() const {
  // Empty for a pipe or a device, where there is no staged file to speak of.
  return state_->staged ? "; " + state_->staged->UntouchedText() : std::string();
}

const std::string& FfmpegEncoder::Error() const {
  return state_->error;
}

}  // namespace

}  // namespace dravik::show

using dravik::show::EncoderError;
using dravik::show::EncoderModule;
using dravik::show::FfmpegEncoder;
using dravik::show::ShowSpec;

// The C name lets a loader find this function by its plain name. The table is static, so the
// pointer stays good while the module is loaded; its entries have to stand in the order
// EncoderModule declares them.
extern "C" __attribute__((visibility("default"))) const EncoderModule* DravikEncoderModule() {
  static const EncoderModule module = {
      dravik::show::kEncoderModuleVersion,
      [](const ShowSpec& spec, std::string* why) {
        const std::optional<std::string> refusal = dravik::show::Refusal(spec);
        if (refusal) *why = *refusal;
        return refusal.has_value();
      },
      [](const std::vector<std::string>& files, int64_t* micros, std::string* why) {
        try {
          *micros = dravik::show::MusicLength(files);
          return true;
        } catch (const std::exception& error) {
          *why = error.what();
          return false;
        }
      },
      [](const ShowSpec& spec, int64_t framesTotal, int threads, std::string* why) -> void* {
        try {
          // The caller owns the object and gives it back through the last entry, which deletes it.
          // Exceptions from the constructor become a null result with the reason in why.
          return new FfmpegEncoder(spec, framesTotal, threads);
        } catch (const std::exception& error) {
          *why = error.what();
          return nullptr;
        }
      },
      [](void* e, const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded) {
        return static_cast<FfmpegEncoder*>(e)->Encode(frame, copies, cancel, encoded);
      },
      [](void* e) { return static_cast<FfmpegEncoder*>(e)->Finish(); },
      [](void* e) { static_cast<FfmpegEncoder*>(e)->Abandon(); },
      [](void* e) -> const std::string& { return static_cast<FfmpegEncoder*>(e)->Error(); },
      [](void* e) { return static_cast<FfmpegEncoder*>(e)->FailureNote(); },
      [](void* e) { delete static_cast<FfmpegEncoder*>(e); },
  };
  return &module;
}
