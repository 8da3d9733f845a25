// A show's stream from start to end, the same for every kind of show: the
// output (or the encoder) made once a first frame is ready, so that a show
// that cannot start leaves an existing file as it was; frames appended with
// their progress; and the words a show ends with.
#ifndef DRAVIK_SHOW_SHOW_STREAM_H
#define DRAVIK_SHOW_SHOW_STREAM_H

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encode/encoder.h"
#include "output.h"
#include "show.h"
#include "show_writer.h"

namespace dravik::show {

class ShowStream {
 public:
  // totalFrames: the show's frames, for the encoder and the progress;
  // showThreads: the threads the show keeps busy beside an encoder.
  ShowStream(const ShowSpec& spec, int64_t totalFrames, int showThreads, HANDLE cancel,
             ShowObserver& observer);
  ShowStream(const ShowStream&) = delete;
  ShowStream& operator=(const ShowStream&) = delete;

  // Makes the output and opens the stream; the reason, in the show's
  // words, when it cannot (nothing is then kept open).
  std::optional<std::string> Start();
  bool Started() const { return writer_ != nullptr; }
  ShowWriter* Writer() { return writer_.get(); }
  const ShowWriter* Writer() const { return writer_.get(); }
  bool Encodes() const { return encoder_ != nullptr; }

  // Writes frames copies, telling the observer the frames written as they
  // go (state names the picture).
  AppendOutcome Append(const FittedPicture& picture, int64_t frames, ShowProgress state);
  AppendOutcome AppendConverted(const std::vector<unsigned char>& frame, int64_t frames, ShowProgress state);
  // The progress callback Append gives the writer, for other ways to append.
  std::function<void(int64_t)> Progress(ShowProgress state) const;

  // Closes the stream once (ShowWriter::Close); true when there is none.
  bool Close(bool keep);
  // Gives a kept stream its name: the failure's words when it cannot.
  std::optional<std::string> Commit();

  int64_t FramesWritten() const { return writer_ ? writer_->FramesWritten() : 0; }
  std::string FramesText() const;
  std::string Name() const { return output_ ? output_->Name() : OutputName(spec_); }
  // What became of the output, for a failure's message.
  std::string FailureNote() const;

  // The words of a write that failed for reason.
  std::string WriteFailure(const std::string& reason) const;
  // How the show ended, with the frames written.
  ShowResult Ended(ShowStatus status, std::string message, int picturesRead) const;
  // A show cancelled: before the stream started, or with what it wrote.
  ShowResult Cancelled(int picturesRead) const;
  // A show out of memory (OutOfMemory in show_writer.h).
  ShowResult OutOfMemory(const std::string& what, int picturesRead) const;

 private:
  const ShowSpec& spec_;
  const int64_t totalFrames_;
  const int showThreads_;
  HANDLE cancel_;
  ShowObserver& observer_;
  std::optional<Output> output_;
  std::unique_ptr<Encoder> encoder_;
  std::unique_ptr<ShowWriter> writer_;
};

// What a show does with a picture that cannot be read.
enum class Unread {
  kCancelled,  // the read was cut short by a cancel
  kStops,      // the show stops: it does not go on without a picture
  kSkipped     // its time shows the background; warn was told why
};
Unread OnUnread(const ShowSpec& spec, HANDLE cancel, const std::string& path, const PictureError& error,
                const std::function<void(const std::string&)>& warn);

}  // namespace dravik::show

#endif
