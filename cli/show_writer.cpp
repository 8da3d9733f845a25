#include "show_writer.h"

#include <algorithm>
#include <optional>

namespace cli {
namespace {

int64_t frame_bytes(Size frame) {
  const int64_t luma = int64_t{frame.width} * frame.height;
  return luma + 2 * (luma / 4);
}

}  // namespace

ShowWriter::ShowWriter(const Options& options, const Output& output)
    : options_(options),
      output_(output),
      writer_(options.raw ? 0 : 1),
      record_bytes_(frame_bytes(options.frame) + (options.raw ? 0 : 6)) {
  // A chunk is about a second of frames, so the progress line moves. A file
  // tells from its position how many copies a stopped chunk wrote; into a
  // pipe each copy is a chunk of its own, so the writer's cancel notice
  // tells. Pipes feed encoders, slower than a conversion per frame.
  const int64_t second = std::max<int64_t>(1, options.rate.num / options.rate.den);
  const bool copy_by_copy = output.kind() == OutputKind::Pipe && CancelNotice::kAvailable;
  chunk_frames_ = copy_by_copy ? 1 : second;
}

ShowWriter::~ShowWriter() {
  close();
}

bool ShowWriter::open() {
  const Options& o = options_;
  const int pal = o.opening == Opening::Pal ? 1 : 0;
  int opened = 0;
  if (o.opening == Opening::Rate) {
    opened = writer_.InitYUV(output_.handle(), o.frame.width, o.frame.height, o.fps, o.background, 0, 0);
  } else if (o.scan == Scan::Progressive) {
    opened = writer_.InitYUV(output_.handle(), o.frame.width, o.frame.height, pal, o.background, 0);
  } else {
    const int bottom_first = o.scan == Scan::BottomFieldFirst ? 1 : 0;
    opened =
        writer_.InitYUV(output_.handle(), o.frame.width, o.frame.height, pal, o.background, 1, bottom_first);
  }
  // The writer adopts the handle even when the header write fails.
  open_ = writer_.m_hOutput == output_.handle();
  return opened == 1;
}

AppendOutcome ShowWriter::append(const FittedPicture& picture, int64_t frames, HANDLE cancel,
                                 const std::function<void(int64_t)>& after_chunk) {
  int64_t written = 0;
  while (written < frames) {
    const int64_t asked = std::min(chunk_frames_, frames - written);
    const std::optional<int64_t> before = output_.bytes_written();
    cancel_notice_.reset();
    const int result = writer_.AppendFrame(picture.pixels(), picture.size.width, picture.size.height,
                                           static_cast<int>(asked), cancel);
    const bool cancelled = WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
    int64_t copies = asked;
    if (result == 0 || cancelled) {
      const std::optional<int64_t> after = output_.bytes_written();
      const bool writer_stopped = result == 0 || !CancelNotice::kAvailable || cancel_notice_.seen();
      if (before && after) {
        copies = (*after - *before) / record_bytes_;
      } else if (writer_stopped) {
        // Copies before the stop are whole but not counted: only one-copy
        // chunks are counted exactly.
        copies = 0;
        count_exact_ = asked == 1 && CancelNotice::kAvailable;
      }
    }
    written += copies;
    frames_written_ += copies;
    if (result == 0) return AppendOutcome::WriteFailed;
    if (cancelled) return AppendOutcome::Cancelled;
    after_chunk(written);
  }
  return AppendOutcome::Written;
}

void ShowWriter::close() {
  if (!open_) return;
  writer_.CloseFile();
  open_ = false;
}

}  // namespace cli
