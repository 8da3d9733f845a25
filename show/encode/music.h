// The show's music: audio files decoded one after another by FFmpeg's
// libraries and resampled to 48 kHz stereo, looped or followed by silence.
#ifndef DRAVIK_SHOW_ENCODE_MUSIC_H
#define DRAVIK_SHOW_ENCODE_MUSIC_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dravik::show {

constexpr int kMusicRate = 48000;
constexpr int kMusicChannels = 2;

class Music {
 public:
  // Opens the first file (every file with check set, so that one that
  // cannot be read is refused before anything is written). Throws
  // EncoderError, naming the file.
  Music(std::vector<std::string> files, bool loop, bool check = true);
  ~Music();
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // The next count sample frames, left and right interleaved: the music,
  // from the start again when looping, silence once it has ended. Throws
  // EncoderError when a file cannot be decoded.
  void Read(float* out, int64_t count);
  // Whether the music has ended (never while looping music that has samples).
  bool Ended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dravik::show

#endif
