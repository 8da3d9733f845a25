// A finished video file (MP4, MKV, WebM, MOV, MPEG-2 program stream, DVD)
// written through FFmpeg's libraries from the show's I420 frames, with its
// music. The file is written under a temporary name in the output's folder
// (StagedFile) and moved into place by Finish; Abandon removes it.
//
// Builds without the libraries (Windows) refuse every encoded output, with
// a message that shows the pipe into ffmpeg instead.
#ifndef DRAVIK_SHOW_ENCODE_ENCODER_H
#define DRAVIK_SHOW_ENCODE_ENCODER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../show.h"
#include "Dravik.h"

namespace dravik::show {

// The encoder or the music cannot be used; the message says why.
struct EncoderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the show is written through the encoder (its output's name, or DVD).
bool Encodes(const ShowSpec& spec);

// Why the encoded output cannot be written as asked (no such encoder here,
// a codec the container refuses, an option the codec has no use for, music
// that cannot be read), checked before anything is written; none when it can.
std::optional<std::string> EncoderRefusal(const ShowSpec& spec);

// Whether that refusal is for want of memory (the encoder's libraries could
// not be mapped): a failure of this run ("not enough memory ..."), not of
// the options.
bool EncoderLacksMemory();

// The length of the music, all files one after another, in microseconds,
// counted from the decoded samples. Throws EncoderError.
int64_t MusicMicros(const std::vector<std::string>& files);

class Encoder {
 public:
  // Opens the encoders and the temporary file for a show of framesTotal
  // frames (the music fades out at its end) on at most threads threads.
  // Throws EncoderError.
  Encoder(const ShowSpec& spec, int64_t framesTotal, int threads);
  ~Encoder();
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  // Encodes copies of an I420 frame of the show's size (luma, then both
  // chroma planes, each row as wide as its plane), polling cancel before
  // each copy. Adds the copies encoded to *encoded. False when the cancel
  // event stopped it or the encoding failed (Error() says why then).
  bool Encode(const unsigned char* frame, int64_t copies, HANDLE cancel, int64_t* encoded);
  // Ends the streams (the music up to the last frame), writes the trailer
  // and moves the file into place; false when that fails (Error()), and the
  // temporary file is removed.
  bool Finish();
  // Removes the temporary file; nothing is left at the output's name.
  void Abandon();
  // Why the last call failed, in words.
  const std::string& Error() const;
  // For a failure's message: what became of the output's name.
  std::string FailureNote() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The processors this process may run on.
int MachineThreads();
// Threads for the encoder: the settings' own, or what ownThreads of ours
// leave of the machine's (at least one).
int EncoderThreads(const ShowSpec& spec, int ownThreads);

}  // namespace dravik::show

#endif
