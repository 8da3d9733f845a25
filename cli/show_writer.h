// The writer as the program drives it: the opening the options choose,
// pictures appended a chunk of frames at a time, frames counted.
#ifndef DRAVIK_CLI_SHOW_WRITER_H
#define DRAVIK_CLI_SHOW_WRITER_H

#include <cstdint>
#include <functional>

#include "Dravik.h"
#include "cancel_notice.h"
#include "fitted_picture.h"
#include "options.h"
#include "output.h"

namespace cli {

enum class AppendOutcome {
  Written,
  Cancelled,
  WriteFailed
};

class ShowWriter {
 public:
  ShowWriter(const Options& options, const Output& output);
  ShowWriter(const ShowWriter&) = delete;
  ShowWriter& operator=(const ShowWriter&) = delete;
  ~ShowWriter();

  // Opens the stream on the output's handle, which the writer adopts.
  // False when the writer refuses or the header cannot be written.
  bool open();

  // Writes frames copies of the picture, polling the cancel event before
  // each copy. after_chunk is told the frames written so far in this call.
  AppendOutcome append(const FittedPicture& picture, int64_t frames, HANDLE cancel,
                       const std::function<void(int64_t)>& after_chunk);

  // Closes the stream and its handle; once.
  void close();

  int64_t frames_written() const { return frames_written_; }
  // False when a cancel or a failed write stopped a chunk whose copies the
  // output cannot tell: frames_written() is then a lower bound.
  bool count_exact() const { return count_exact_; }

 private:
  const Options& options_;
  const Output& output_;
  CDravik writer_;
  CancelNotice cancel_notice_;
  bool open_ = false;
  int64_t frames_written_ = 0;
  bool count_exact_ = true;
  int64_t record_bytes_;
  int64_t chunk_frames_;
};

}  // namespace cli

#endif
