// The writer as the show drives it: the opening the show asks for, each
// picture converted once and appended with its repeat count, frames counted
// as the writer tells them.
// A frame may also be converted beforehand, on any thread, and appended
// converted.
#ifndef DRAVIK_SHOW_SHOW_WRITER_H
#define DRAVIK_SHOW_SHOW_WRITER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Dravik.h"
#include "fitted_picture.h"
#include "output.h"
#include "show.h"

namespace dravik::show {

enum class AppendOutcome {
  kWritten,
  kCancelled,
  kWriteFailed
};

// Bytes of a converted frame (DravikFrameBytes).
size_t ConvertedFrameBytes(Size frame);

// Bytes of one frame in the show's stream: the converted frame and, unless
// raw, its marker (DravikFrameBytes).
int64_t StreamRecordBytes(const ShowSpec& spec);

// A stream format of `frame` at `rate`, its chroma sited as the conversion
// makes it.
DravikStreamFormat StreamFormat(Size frame, FrameRate rate, int interlacing = kDravikProgressive,
                                SampleAspect aspect = {});

// The stream header the writer writes for this show (empty for raw
// frames), for a plan made without writing.
std::string StreamHeaderText(const ShowSpec& spec);

// Whether the cancel event is signalled; a wait that fails is no cancel.
bool CancelSet(HANDLE cancel);

class ShowWriter;
class Encoder;

// How a show ended, with the frames the writer wrote when there is one.
ShowResult ShowEnded(ShowStatus status, std::string message, const ShowWriter* writer, int picturesRead);

// A show that ran out of memory: what could not be had ("not enough
// memory ..."; the frame size when empty), then the frames written and the
// output's note (Output::FailureNote).
ShowResult OutOfMemory(const ShowSpec& spec, const std::string& what, const ShowWriter* writer,
                       int picturesRead, const std::string& note = {});

class ShowWriter {
 public:
  ShowWriter(const ShowSpec& spec, const Output& output);
  // Frames converted here go to the encoder instead of a stream; the
  // encoder outlives the writer.
  ShowWriter(const ShowSpec& spec, Encoder& encoder);
  ShowWriter(const ShowWriter&) = delete;
  ShowWriter& operator=(const ShowWriter&) = delete;
  ~ShowWriter();

  // Opens the stream on the output's handle, which the writer adopts.
  // False when the writer refuses, its buffers cannot be had (OutOfMemory())
  // or the header cannot be written (the output is then cut back to where
  // it started).
  bool Open();
  bool OutOfMemory() const;

  // Writes frames copies of the picture, polling the cancel event before
  // each copy. afterChunk is told the frames written so far in this call.
  // After a failed write into a file, the file is cut back to its last
  // whole frame.
  AppendOutcome Append(const FittedPicture& picture, int64_t frames, HANDLE cancel,
                       const std::function<void(int64_t)>& afterChunk);

  // Converts a picture of the frame's size into frame (ConvertedFrameBytes
  // bytes or more), as Append would. Safe on several threads at once once the
  // stream is open, also while another thread appends. False when the
  // sizes do not match or the conversion's memory cannot be had.
  bool Convert(const FittedPicture& picture, std::vector<unsigned char>& frame) const;
  // The same for a picture held top row first, each pixel red, green, blue:
  // converted in one pass, to the bytes Convert gives for the picture in the
  // writer's layout. False when the sizes do not match.
  bool ConvertTopDownRgb(const FittedPicture& picture, std::vector<unsigned char>& frame) const;
  // Append for a frame that Convert made: the same copies, chunks and
  // outcomes.
  AppendOutcome AppendConverted(const std::vector<unsigned char>& frame, int64_t frames, HANDLE cancel,
                                const std::function<void(int64_t)>& afterChunk);

  // Closes the stream and its handle; once. An encoded video is finished
  // and moved into place, or with keep false removed. False when finishing
  // failed (WriteError()).
  bool Close(bool keep = true);
  // Why the last write failed, in words.
  std::string WriteError() const;

  // Frames written whole, exactly: a stopped append's copies as the writer
  // counted them.
  int64_t FramesWritten() const { return framesWritten_; }
  // "25 whole frames".
  std::string FramesText() const;

 private:
  // A frame-sized picture and a frame large enough to convert it into.
  bool Convertible(const FittedPicture& picture, const std::vector<unsigned char>& frame) const;
  // Appends frames copies in chunks with append(copies), the writer's result.
  AppendOutcome AppendChunks(const std::function<int(int)>& append, int64_t frames, HANDLE cancel,
                             const std::function<void(int64_t)>& afterChunk);

  // Hands frames copies of a converted frame to the encoder, in chunks.
  AppendOutcome EncodeCopies(const unsigned char* frame, int64_t frames, HANDLE cancel,
                             const std::function<void(int64_t)>& afterChunk);

  const ShowSpec& spec_;
  const Output* output_;
  Encoder* encoder_ = nullptr;
  CDravik writer_;
  bool open_ = false;
  int64_t framesWritten_ = 0;
  int64_t recordBytes_;
  int64_t chunkFrames_;
  int64_t headerBytes_ = 0;  // of the output, before the first frame
};

}  // namespace dravik::show

#endif
