/*
 * Puts converted frames into a Y4M or raw stream, or hands them to an encoder, through one Dravik
 * writer. Open picks the writer's opening and takes over the handle; both kinds of append then
 * repeat one frame in chunks, adding to framesWritten_ as they go. With an encoder the Dravik
 * writer serves only as a converter whose own output is discarded. For a stream, the header and
 * record sizes must match what the writer really puts out, since a failed write is cut back to a
 * whole frame by them.
 */
#include "show_writer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "encode/encoder.h"
#include "error_text.h"

namespace dravik::show {
namespace {

int Interlacing(Scan scan) {
  switch (scan) {
    case Scan::kTopFieldFirst:
      return kDravikTopFieldFirst;
    case Scan::kBottomFieldFirst:
      return kDravikBottomFieldFirst;
    case Scan::kProgressive:
      break;
  }
  return kDravikProgressive;
}

}  // namespace

size_t ConvertedFrameBytes(Size frame) {
  return static_cast<size_t>(DravikFrameBytes(frame.width, frame.height, 0));
}

// The size of one frame in the file, including its marker unless the stream is raw; AppendChunks
// multiplies it to find where the last whole frame ends.
int64_t StreamRecordBytes(const ShowSpec& spec) {
  return static_cast<int64_t>(DravikFrameBytes(spec.frame.width, spec.frame.height, spec.raw ? 0 : 1));
}

DravikStreamFormat StreamFormat(Size frame, FrameRate rate, int interlacing, SampleAspect aspect) {
  DravikStreamFormat format{};
  format.width = frame.width;
  format.height = frame.height;
  format.rateNumerator = static_cast<int>(rate.num);
  format.rateDenominator = static_cast<int>(rate.den);
  format.interlacing = interlacing;
  format.aspectNumerator = aspect.num;
  format.aspectDenominator = aspect.den;
  format.chromaSiting = kDravikChroma420Jpeg;
  return format;
}

// Must equal the written header byte for byte, as Open takes its length for headerBytes_. The
// default 720 x 480 progressive show gives "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0" and a
// newline, 40 bytes. A raw stream has no header, so its length is 0.
std::string StreamHeaderText(const ShowSpec& spec) {
  if (spec.raw) return {};
  static const char kScan[] = {'p', 't', 'b'};
  // Indexing works only while the progressive, top-first and bottom-first constants are 0, 1 and 2
  // in that order.
  const char scan = kScan[Interlacing(spec.scan)];
  char text[160];
  // The openings Open chooses, and the header each writes.
  if (spec.opening == Opening::kRate || spec.sampleAspect.num != 0) {
    std::snprintf(text, sizeof text, "YUV4MPEG2 W%d H%d F%lld:%lld I%c A%d:%d C420jpeg\n", spec.frame.width,
                  spec.frame.height, static_cast<long long>(spec.rate.num),
                  static_cast<long long>(spec.rate.den), scan, spec.sampleAspect.num, spec.sampleAspect.den);
  } else {
    std::snprintf(text, sizeof text, "YUV4MPEG2 W%d H%d F%s I%c A0:0\n", spec.frame.width, spec.frame.height,
                  spec.opening == Opening::kPal ? "25000:1000" : "30000:1001", scan);
  }
  return text;
}

// A zero timeout polls without blocking. A wait that fails counts as not cancelled, and a
// manual-reset event stays set for later checks.
bool CancelSet(HANDLE cancel) {
  return WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;
}

ShowResult ShowEnded(ShowStatus status, std::string message, const ShowWriter* writer, int picturesRead) {
  ShowResult result;
  result.status = status;
  result.message = std::move(message);
  if (writer) result.framesWritten = writer->FramesWritten();
  result.picturesRead = picturesRead;
  return result;
}

ShowResult OutOfMemory(const ShowSpec& spec, const std::string& what, const ShowWriter* writer,
                       int picturesRead, const std::string& note) {
  const std::string text =
      (what.empty() ? "not enough memory for frames of " + std::to_string(spec.frame.width) + " x " +
                          std::to_string(spec.frame.height) + " pixels"
                    : what) +
      " (" + (writer ? writer->FramesText() : std::string("0 whole frames")) + " written)" + note;
  return ShowEnded(ShowStatus::kFailed, text, writer, picturesRead);
}

// The chunk limit is INT_MAX because the writer takes its copy count as an int; a longer repeat is
// split over several calls.
ShowWriter::ShowWriter(const ShowSpec& spec, const Output& output)
    : spec_(spec),
      output_(&output),
      writer_(spec.raw ? 0 : 1),
      recordBytes_(StreamRecordBytes(spec)),
      chunkFrames_(INT_MAX) {
  // Each picture is converted once and written with its repeat count: the
  // writer tells how many copies a stopped call wrote.
}

ShowWriter::ShowWriter(const ShowSpec& spec, Encoder& encoder)
    : spec_(spec),
      output_(nullptr),
      encoder_(&encoder),
      writer_(0),
      recordBytes_(static_cast<int64_t>(ConvertedFrameBytes(spec.frame))) {
  // About a second of frames between progress reports.
  chunkFrames_ = std::max<int64_t>(1, spec.rate.num / spec.rate.den);
}

ShowWriter::~ShowWriter() {
  Close();
}

// Success needs both a return of 1 and the writer's buffers, since the opening can report success
// without them. open_ is tracked apart from that result: it says whether the writer owns a handle
// that Close must release.
bool ShowWriter::Open() {
  const ShowSpec& o = spec_;
  if (encoder_) {
    // The writer only converts: a raw opening writes nothing to its handle.
    const DravikStreamFormat format = StreamFormat(o.frame, o.rate);
    const HANDLE sink = DiscardingHandle();
    const int opened = sink ? writer_.InitYUVStream(sink, &format, o.background) : 0;
    open_ = sink != nullptr && writer_.m_hOutput == sink;
    // Only a sink the writer did not adopt is closed here; closing an adopted one would close it
    // twice.
    if (sink && !open_) CloseHandle(sink);
    return opened == 1 && !OutOfMemory();
  }
  const int pal = o.opening == Opening::kPal ? 1 : 0;
  int opened = 0;
  // This condition has to stay the same as the one in StreamHeaderText, or headerBytes_ would
  // describe a different header. A known sample aspect takes this path even for PAL and NTSC,
  // because the other openings have no parameter for it.
  if (o.opening == Opening::kRate || o.sampleAspect.num != 0) {
    // Any exact rate and the sample aspect; the frames' chroma is the mean
    // of each 2 x 2 block.
    const DravikStreamFormat format = StreamFormat(o.frame, o.rate, Interlacing(o.scan), o.sampleAspect);
    opened = writer_.InitYUVStream(output_->Handle(), &format, o.background);
  } else if (o.scan == Scan::kProgressive) {
    opened = writer_.InitYUV(output_->Handle(), o.frame.width, o.frame.height, pal, o.background, 0);
  } else {
    const int bottomFirst = o.scan == Scan::kBottomFieldFirst ? 1 : 0;
    opened =
        writer_.InitYUV(output_->Handle(), o.frame.width, o.frame.height, pal, o.background, 1, bottomFirst);
  }
  // The writer adopts the handle even when the header write fails.
  open_ = writer_.m_hOutput == output_->Handle();
  // Tells the host that its handle now belongs to the writer, even if the opening failed, so that
  // it does not close the handle as well.
  if (open_ && o.outputHandle == output_->Handle() && o.outputHandleAdopted) *o.outputHandleAdopted = true;
  // Removes whatever part of a header got out before the failure.
  if (opened != 1 && open_ && !OutOfMemory()) output_->CutTo(0);
  headerBytes_ = static_cast<int64_t>(StreamHeaderText(o).size());
  return opened == 1 && !OutOfMemory();
}

bool ShowWriter::OutOfMemory() const {
  // The opening goes on without a canvas or a working buffer; no picture
  // could be appended.
  return writer_.m_pFrame == nullptr || writer_.m_pCanvas == nullptr || writer_.m_pFlipped == nullptr;
}

AppendOutcome ShowWriter::Append(const FittedPicture& picture, int64_t frames, HANDLE cancel,
                                 const std::function<void(int64_t)>& afterChunk) {
  if (encoder_) {
    // The writer fits and converts the picture into its frame buffer, as
    // for a stream; its one copy goes to the null device.
    if (writer_.AppendFrame(picture.Pixels(), picture.size.width, picture.size.height, 1, nullptr) != 1) {
      return AppendOutcome::kWriteFailed;
    }
    return EncodeCopies(writer_.m_pFrame, frames, cancel, afterChunk);
  }
  return AppendChunks(
      [&](int copies) {
        return writer_.AppendFrame(picture.Pixels(), picture.size.width, picture.size.height, copies, cancel);
      },
      frames, cancel, afterChunk);
}

// The conversion calls get bare pointers and no sizes, so a picture or buffer of another size
// would be read or written past its end. The buffer may be larger than a frame, but the picture
// must match exactly.
bool ShowWriter::Convertible(const FittedPicture& picture, const std::vector<unsigned char>& frame) const {
  const bool frameSized = picture.size.width == spec_.frame.width &&
                          picture.size.height == spec_.frame.height &&
                          writer_.m_nWidth == spec_.frame.width && writer_.m_nHeight == spec_.frame.height;
  return frameSized && frame.size() >= ConvertedFrameBytes(spec_.frame);
}

bool ShowWriter::Convert(const FittedPicture& picture, std::vector<unsigned char>& frame) const {
  return Convertible(picture, frame) && writer_.ConvertToYUV(picture.Pixels(), frame.data()) == 1;
}

bool ShowWriter::ConvertTopDownRgb(const FittedPicture& picture, std::vector<unsigned char>& frame) const {
  return Convertible(picture, frame) && writer_.ConvertRGBToYUV(picture.Pixels(), frame.data()) == 1;
}

// A buffer too short for a frame is turned away before anything reads it; the frame needs no
// fitting or conversion here.
AppendOutcome ShowWriter::AppendConverted(const std::vector<unsigned char>& frame, int64_t frames,
                                          HANDLE cancel, const std::function<void(int64_t)>& afterChunk) {
  if (frame.size() < ConvertedFrameBytes(spec_.frame)) return AppendOutcome::kWriteFailed;
  if (encoder_) return EncodeCopies(frame.data(), frames, cancel, afterChunk);
  return AppendChunks([&](int copies) { return writer_.AppendYUVFrame(frame.data(), copies, cancel); },
                      frames, cancel, afterChunk);
}

// With chunks of 29, 70 frames go out as 29, 29 and 12, and afterChunk hears 29, 58 and 70. A
// count of zero or less writes nothing and returns kWritten.
AppendOutcome ShowWriter::EncodeCopies(const unsigned char* frame, int64_t frames, HANDLE cancel,
                                       const std::function<void(int64_t)>& afterChunk) {
  int64_t written = 0;
  while (written < frames) {
    const int64_t asked = std::min(chunkFrames_, frames - written);
    int64_t encoded = 0;
    const bool ok = encoder_->Encode(frame, asked, cancel, &encoded);
    // Counted before the result is looked at, so frames encoded ahead of a stop still appear in
    // the totals.
    written += encoded;
    framesWritten_ += encoded;
    // Encode returns false for both a cancel and a failure; an empty error text is what marks the
    // cancel.
    if (!ok) return encoder_->Error().empty() ? AppendOutcome::kCancelled : AppendOutcome::kWriteFailed;
    afterChunk(written);
  }
  return AppendOutcome::kWritten;
}

// The append callback returns 0 on failure, and the copies really written are asked of the writer
// straight after each call, so a stopped call still counts its whole frames.
AppendOutcome ShowWriter::AppendChunks(const std::function<int(int)>& append, int64_t frames, HANDLE cancel,
                                       const std::function<void(int64_t)>& afterChunk) {
  int64_t written = 0;
  while (written < frames) {
    const int64_t asked = std::min(chunkFrames_, frames - written);
    const int appended = append(static_cast<int>(asked));
    DravikResult result{};
    DravikLastResult(&writer_, &result);
    written += result.copies;
    framesWritten_ += result.copies;
    if (appended == 0) {
      // A full disk may have taken part of a frame: keep whole frames only.
      output_->CutTo(headerBytes_ + framesWritten_ * recordBytes_);
      return AppendOutcome::kWriteFailed;
    }
    // The event is polled as well, so a cancel set during the last chunk ends in kCancelled even
    // when every copy was written.
    if (result.cause == kDravikCauseCancelled || CancelSet(cancel)) return AppendOutcome::kCancelled;
    afterChunk(written);
  }
  return AppendOutcome::kWritten;
}

std::string ShowWriter::FramesText() const {
  return std::to_string(framesWritten_) + (framesWritten_ == 1 ? " whole frame" : " whole frames");
}

// open_ is cleared on the first call, so later calls, including the destructor's, do nothing and
// return true. keep matters only with an encoder, which is finished or abandoned after the
// converter's handle is closed; only Finish can make this return false.
bool ShowWriter::Close(bool keep) {
  if (!open_) return true;
  writer_.CloseFile();
  open_ = false;
  if (!encoder_) return true;
  if (keep) return encoder_->Finish();
  encoder_->Abandon();
  return true;
}

// For a stream this is the last system error, so it should be read before other calls can replace
// it.
std::string ShowWriter::WriteError() const {
  if (encoder_) return encoder_->Error();
  return LastErrorText();
}

}  // namespace dravik::show
