/*
 * Takes a show from its first ready frame to its closing words. Start builds either an Encoder or
 * an Output, then a ShowWriter on top of it, and that choice decides how names, failure notes and
 * commits are worded later. Appends go through the writer, which counts the frames and calls back
 * with progress for the observer. Start must succeed before anything is appended, while the
 * closing and reporting methods also work with no writer.
 */
#include "show_stream.h"

#include <utility>

#include "error_text.h"

namespace dravik::show {

ShowStream::ShowStream(const ShowSpec& spec, int64_t totalFrames, int showThreads, HANDLE cancel,
                       ShowObserver& observer)
    : spec_(spec),
      totalFrames_(totalFrames),
      showThreads_(showThreads),
      cancel_(cancel),
      observer_(observer) {}

// Exceptions from making the output or encoder come back as their own words; only a failed opening
// gets the longer message below.
std::optional<std::string> ShowStream::Start() {
  try {
    if (::dravik::show::Encodes(spec_)) {
      encoder_ = std::make_unique<Encoder>(spec_, totalFrames_, EncoderThreads(spec_, showThreads_));
      writer_ = std::make_unique<ShowWriter>(spec_, *encoder_);
    } else {
      output_.emplace(spec_.outputHandle ? Output::Adopt(spec_.outputHandle) : Output::Open(spec_.output));
      writer_ = std::make_unique<ShowWriter>(spec_, *output_);
    }
  } catch (const OutputError& error) {
    return std::string(error.what());
  } catch (const EncoderError& error) {
    return std::string(error.what());
  }
  if (writer_->Open()) return std::nullopt;
  const std::string reason = writer_->OutOfMemory()
                                 ? "not enough memory for frames of " + std::to_string(spec_.frame.width) +
                                       " x " + std::to_string(spec_.frame.height) +
                                       " pixels (0 whole frames written)"
                                 : LastErrorText();
  // Dropped after the reason is read, because closing could replace the last error. Started() is
  // then false again, while output_ or encoder_ stays for Name and FailureNote.
  writer_.reset();
  return "cannot start the stream on " + Name() + ": " + reason + FailureNote();
}

// The writer counts from the start of one append, so the show's earlier frames are captured here
// and added: with 100 before, chunk reports of 30 and 60 become 130 and 160. The callback holds
// this, so it must not outlive the stream.
std::function<void(int64_t)> ShowStream::Progress(ShowProgress state) const {
  const int64_t before = FramesWritten();
  return [this, state, before](int64_t written) mutable {
    state.framesWritten = before + written;
    observer_.OnProgress(state, false);
  };
}

AppendOutcome ShowStream::Append(const FittedPicture& picture, int64_t frames, ShowProgress state) {
  return writer_->Append(picture, frames, cancel_, Progress(state));
}

AppendOutcome ShowStream::AppendConverted(const std::vector<unsigned char>& frame, int64_t frames,
                                          ShowProgress state) {
  return writer_->AppendConverted(frame, frames, cancel_, Progress(state));
}

bool ShowStream::Close(bool keep) {
  return !writer_ || writer_->Close(keep);
}

// An encoded show has no output_ and nothing to name here; its encoder is finished in Close.
std::optional<std::string> ShowStream::Commit() {
  if (!writer_ || !output_) return std::nullopt;
  return output_->Commit();
}

std::string ShowStream::FramesText() const {
  return writer_ ? writer_->FramesText() : std::string("0 whole frames");
}

std::string ShowStream::FailureNote() const {
  if (output_) return output_->FailureNote();
  return encoder_ ? encoder_->FailureNote() : std::string();
}

std::string ShowStream::WriteFailure(const std::string& reason) const {
  if (encoder_) return reason + " (" + FramesText() + " encoded)" + FailureNote();
  return "cannot write to " + Name() + ": " + reason + " (" + FramesText() + " written)" + FailureNote();
}

ShowResult ShowStream::Ended(ShowStatus status, std::string message, int picturesRead) const {
  return ShowEnded(status, std::move(message), writer_.get(), picturesRead);
}

ShowResult ShowStream::Cancelled(int picturesRead) const {
  if (!writer_) return Ended(ShowStatus::kCancelled, "cancelled before the stream started", picturesRead);
  return Ended(ShowStatus::kCancelled, "cancelled: " + FramesText() + " written to " + Name(), picturesRead);
}

ShowResult ShowStream::OutOfMemory(const std::string& what, int picturesRead) const {
  return ::dravik::show::OutOfMemory(spec_, what, writer_.get(), picturesRead, FailureNote());
}

// Cancel is tested first because a read cut short by it also throws PictureError, and would
// otherwise be warned about as a skipped picture.
Unread OnUnread(const ShowSpec& spec, HANDLE cancel, const std::string& path, const PictureError& error,
                const std::function<void(const std::string&)>& warn) {
  if (CancelSet(cancel)) return Unread::kCancelled;
  if (!spec.keepGoing) return Unread::kStops;
  warn("skipped " + path + ": " + error.what());
  return Unread::kSkipped;
}

}  // namespace dravik::show
