#include "show_writer.h"

#include <algorithm>
#include <optional>

namespace dravik::show {
namespace {

int64_t FrameBytes(Size frame) {
  const int64_t luma = int64_t{frame.width} * frame.height;
  return luma + 2 * (luma / 4);
}

}  // namespace

ShowWriter::ShowWriter(const ShowSpec& spec, const Output& output)
    : spec_(spec),
      output_(output),
      writer_(spec.raw ? 0 : 1),
      recordBytes_(FrameBytes(spec.frame) + (spec.raw ? 0 : 6)) {
  // A chunk is about a second of frames, so the progress line moves. A file
  // tells from its position how many copies a stopped chunk wrote; into a
  // pipe each copy is a chunk of its own, so the writer's cancel notice
  // tells. Pipes feed encoders, slower than a conversion per frame.
  const int64_t second = std::max<int64_t>(1, spec.rate.num / spec.rate.den);
  const bool copyByCopy = output.Kind() == OutputKind::kPipe && CancelNotice::kAvailable;
  chunkFrames_ = copyByCopy ? 1 : second;
}

ShowWriter::~ShowWriter() {
  Close();
}

bool ShowWriter::Open() {
  const ShowSpec& o = spec_;
  const int pal = o.opening == Opening::kPal ? 1 : 0;
  int opened = 0;
  if (o.opening == Opening::kRate) {
    opened = writer_.InitYUV(output_.Handle(), o.frame.width, o.frame.height, o.fps, o.background, 0, 0);
  } else if (o.scan == Scan::kProgressive) {
    opened = writer_.InitYUV(output_.Handle(), o.frame.width, o.frame.height, pal, o.background, 0);
  } else {
    const int bottomFirst = o.scan == Scan::kBottomFieldFirst ? 1 : 0;
    opened =
        writer_.InitYUV(output_.Handle(), o.frame.width, o.frame.height, pal, o.background, 1, bottomFirst);
  }
  // The writer adopts the handle even when the header write fails.
  open_ = writer_.m_hOutput == output_.Handle();
  return opened == 1;
}

AppendOutcome ShowWriter::Append(const FittedPicture& picture, int64_t frames, HANDLE cancel,
                                 const std::function<void(int64_t)>& afterChunk) {
  int64_t written = 0;
  while (written < frames) {
    const int64_t asked = std::min(chunkFrames_, frames - written);
    const std::optional<int64_t> before = output_.BytesWritten();
    cancelNotice_.Reset();
    const int result = writer_.AppendFrame(picture.Pixels(), picture.size.width, picture.size.height,
                                           static_cast<int>(asked), cancel);
    const bool cancelled = WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
    int64_t copies = asked;
    if (result == 0 || cancelled) {
      const std::optional<int64_t> after = output_.BytesWritten();
      const bool writerStopped = result == 0 || !CancelNotice::kAvailable || cancelNotice_.Seen();
      if (before && after) {
        copies = (*after - *before) / recordBytes_;
      } else if (writerStopped) {
        // Copies before the stop are whole but not counted: only one-copy
        // chunks are counted exactly.
        copies = 0;
        countExact_ = asked == 1 && CancelNotice::kAvailable;
      }
    }
    written += copies;
    framesWritten_ += copies;
    if (result == 0) return AppendOutcome::kWriteFailed;
    if (cancelled) return AppendOutcome::kCancelled;
    afterChunk(written);
  }
  return AppendOutcome::kWritten;
}

void ShowWriter::Close() {
  if (!open_) return;
  writer_.CloseFile();
  open_ = false;
}

}  // namespace dravik::show
