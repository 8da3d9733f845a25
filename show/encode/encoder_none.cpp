// Builds without FFmpeg's libraries: every encoded output is refused, with
// the pipe that does the same job.
#include "encoder.h"

namespace dravik::show {

bool Encodes(const ShowSpec& spec) {
  // Encoded outputs are recognised here too, so that a caller can tell them from streams and ask
  // for the refusal.
  return spec.encode.dvd != DvdStandard::kNone || HasEncodedExtension(spec.output);
}

bool EncoderLacksMemory() {
  return false;
}

// Holds a value for any spec; the constructor below relies on that when it dereferences the result
// unchecked.
std::optional<std::string> EncoderRefusal(const ShowSpec& spec) {
  (void)spec;
  return std::string(
      "this build writes no encoded video itself (FFmpeg's libraries are not part of it): send the stream "
      "to ffmpeg instead, as  dravik PICTURES... | ffmpeg.exe -i - -c:v libx264 show.mp4");
}

int64_t MusicMicros(const std::vector<std::string>& files) {
  (void)files;
  throw EncoderError("this build reads no music (FFmpeg's libraries are not part of it)");
}

int MachineThreads() {
  return 1;
}

int EncoderThreads(const ShowSpec& spec, int ownThreads) {
  (void)spec;
  (void)ownThreads;
  return 1;
}

// Empty, but it must be defined before the destructor, since deleting through state_ needs a
// complete type.
struct Encoder::State {};

Encoder::Encoder(const ShowSpec& spec, int64_t framesTotal, int threads) {
  (void)spec;
  (void)framesTotal;
  (void)threads;
  // No Encoder is ever constructed in this build, so the methods below exist to satisfy the
  // linker.
  throw EncoderError(*EncoderRefusal(spec));
}

Encoder::~Encoder() = default;

bool Encoder::Encode(const unsigned char*, int64_t, HANDLE, int64_t*) {
  return false;
}

bool Encoder::Finish() {
  return false;
}

void Encoder::Abandon() {}

std::string Encoder::FailureNote() const {
  return {};
}

const std::string& Encoder::Error() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::string kNone;
  return kNone;
}

}  // namespace dravik::show
