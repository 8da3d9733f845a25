/*
 * Serves interleaved float samples on demand from a list of audio files, with one file open at a
 * time while reading. Read copies from a buffer of decoded samples; when that runs dry it asks the
 * current Decoder for More. Once a file is over, Read drops its decoder and opens the next file,
 * goes back to the first one, or ends and gives zeros. More takes frames from FFmpeg, feeding it
 * packets when it asks for them, and passes the frames through a resampler. Failures that stop the
 * decoding leave as EncoderError with the file's path.
 */
#include "music.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "av_text.h"
#include "encoder.h"

namespace dravik::show {
namespace {

// One audio file being decoded.
class Decoder {
 public:
  explicit Decoder(const std::string& path) : path_(path) {
    int result = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
    if (result < 0) Fail("cannot be opened: " + AvText(result));
    result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) Fail("cannot be read: " + AvText(result));
    const AVCodec* codec = nullptr;
    // The two -1 leave the choice of stream to FFmpeg, so a file with video or a cover picture
    // works too. The call also gives the decoder that matches the stream.
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || codec == nullptr) Fail("holds no sound that can be decoded");
    codec_ = avcodec_alloc_context3(codec);
    if (codec_ == nullptr) Fail("not enough memory to decode it");
    // Copies the stream's sample rate, channels and codec data; this must come before
    // avcodec_open2, which needs them to set up the decoder.
    avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    result = avcodec_open2(codec_, codec, nullptr);
    if (result < 0) Fail("cannot be decoded: " + AvText(result));
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (packet_ == nullptr || frame_ == nullptr) Fail("not enough memory to decode it");
  }
  ~Decoder() {
    // The resampler is still null when no frame was decoded; swr_free accepts that.
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Appends decoded, resampled samples to out; false once the file has ended
  // (the resampler's last samples included).
  bool More(std::vector<float>& out) {
    if (ended_) return false;
    for (;;) {
      // Frames are asked for before packets are sent, because one packet may give several frames
      // and the decoder has to be drained before it takes more input.
      const int received = avcodec_receive_frame(codec_, frame_);
      if (received == 0) {
        Resample(frame_->extended_data, frame_->nb_samples, out);
        av_frame_unref(frame_);
        return true;
      }
      if (received == AVERROR_EOF) {
        // With no input the resampler gives up the samples it holds back for its filter. This call
        // still returns true, so that the caller reads them; the next one returns false.
        if (resampler_) Resample(nullptr, 0, out);
        ended_ = true;
        return true;
      }
      if (received != AVERROR(EAGAIN)) Fail("cannot be decoded: " + AvText(received));
      // Everything was sent, yet the decoder asks for more input: there is none, so the file ends
      // here instead of reading on.
      if (flushed_) {
        ended_ = true;
        return true;
      }
      const int read = av_read_frame(format_, packet_);
      if (read == AVERROR_EOF) {
        // A null packet tells the decoder that the input is over, so it gives out the frames it
        // still holds and then AVERROR_EOF.
        avcodec_send_packet(codec_, nullptr);
        flushed_ = true;
        continue;
      }
      if (read < 0) Fail("cannot be read: " + AvText(read));
      if (packet_->stream_index == stream_) {
        const int sent = avcodec_send_packet(codec_, packet_);
        // A damaged packet is skipped, as players do.
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
          av_packet_unref(packet_);
          Fail("cannot be decoded: " + AvText(sent));
        }
      }
      av_packet_unref(packet_);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    throw EncoderError("the music " + path_ + " " + why);
  }

  void Resample(uint8_t** in, int samples, std::vector<float>& out) {
    // Built on the first decoded frame, when the decoder knows its sample format and channels, and
    // kept for the rest of the file.
    if (resampler_ == nullptr) {
      AVChannelLayout input;
      // Some files give a channel count but no layout: the usual layout for that count is taken,
      // and a count of 0 is treated as mono.
      if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || codec_->ch_layout.nb_channels == 0) {
        av_channel_layout_default(&input, std::max(1, codec_->ch_layout.nb_channels));
      } else {
        av_channel_layout_copy(&input, &codec_->ch_layout);
      }
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      const int made = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLT, kMusicRate, &input,
                                           codec_->sample_fmt, codec_->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&input);
      if (made < 0 || swr_init(resampler_) < 0) Fail("has sound that cannot be resampled");
    }
    // An upper bound in sample frames, counting what the resampler still holds. 1024 frames at
    // 44100 Hz become about 1115 at 48000 Hz, so out grows by at least 2230 floats and is cut back
    // to what was really made.
    const int room = swr_get_out_samples(resampler_, samples);
    if (room <= 0) return;
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(room) * kMusicChannels);
    // Taken after the resize, which may move the vector's memory.
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data() + start);
    const int made = swr_convert(resampler_, &target, room, const_cast<const uint8_t**>(in), samples);
    if (made < 0) Fail("has sound that cannot be resampled");
    out.resize(start + static_cast<size_t>(made) * kMusicChannels);
  }

  std::string path_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int stream_ = -1;
  bool flushed_ = false;
  bool ended_ = false;
};

}  // namespace

struct Music::State {
  std::vector<std::string> files;
  bool loop = false;
  size_t next = 0;  // the file to open after the current one
  std::unique_ptr<Decoder> decoder;
  std::vector<float> pending;  // decoded, not yet read
  size_t taken = 0;            // of pending
  // Whether a file has given samples since the list was last begun.
  bool samplesThisPass = false;
  bool ended = false;
};

Music::Music(std::vector<std::string> files, bool loop, bool check) : state_(std::make_unique<State>()) {
  av_log_set_level(AV_LOG_ERROR);
  state_->files = std::move(files);
  state_->loop = loop;
  // The temporary decoder opens the file and its codec and closes them again. No sound is decoded,
  // so damage further in shows up in Read. Without check, files are first opened by Read.
  if (check) {
    for (const std::string& file : state_->files) Decoder{file};
  }
  if (state_->files.empty()) state_->ended = true;
}

// Defined here, where State is complete, as the unique_ptr needs to delete it.
Music::~Music() = default;

// Turns true when a Read needs more than the music has left. A Read that takes exactly the last
// samples leaves it false until the next one.
bool Music::Ended() const {
  return state_->ended;
}

void Music::Read(float* out, int64_t count) {
  State& s = *state_;
  // Counted in floats, not frames: a count of 480 makes 960.
  size_t wanted = static_cast<size_t>(count) * kMusicChannels;
  while (wanted > 0) {
    const size_t ready = s.pending.size() - s.taken;
    if (ready > 0) {
      const size_t n = std::min(ready, wanted);
      std::memcpy(out, s.pending.data() + s.taken, n * sizeof(float));
      out += n;
      wanted -= n;
      s.taken += n;
      continue;
    }
    // All of pending was read, so it is emptied before More appends to it; a non-empty pending
    // below therefore means new samples.
    s.pending.clear();
    s.taken = 0;
    if (s.ended) {
      std::fill(out, out + wanted, 0.0f);
      return;
    }
    if (!s.decoder) {
      if (s.next == s.files.size()) {
        // A pass without a sample would loop for ever.
        if (!s.loop || !s.samplesThisPass) {
          s.ended = true;
          continue;
        }
        s.next = 0;
        s.samplesThisPass = false;
      }
      s.decoder = std::make_unique<Decoder>(s.files[s.next++]);
    }
    if (!s.decoder->More(s.pending)) {
      // The next round opens the following file. More may also return true without samples, in
      // which case the loop just asks again.
      s.decoder.reset();
    } else if (!s.pending.empty()) {
      s.samplesThisPass = true;
    }
  }
}

}  // namespace dravik::show
