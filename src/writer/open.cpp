// The five opening calls.
#include "Dravik.h"
#include "writer/buffers.h"
#include "writer/debug_copy.h"
#include "writer/frame_layout.h"
#include "writer/header_text.h"
#include "writer/output.h"
#include "writer/result.h"

namespace dravik::writer {
namespace {

// Which InitYUV call opened the stream, and so how its header line reads.
enum class InitCall {
  // Shares the fixed-rate path with kInterlaced; OpenOnHandle tests just for kRateBased.
  kStandard,
  kInterlaced,
  kRateBased
};

// Fields an overload does not set keep their zero defaults, which is how a kStandard opening gets
// a progressive header.
struct HandleOpening {
  InitCall kind;
  int pal = 0;
  int interlaced = 0;
  int bottomFieldFirst = 0;
  double framesPerSecond = 0.0;
};

// The sequence the three InitYUV overloads share.
Outcome OpenOnHandle(CDravik& writer, HANDLE handle, int width, int height, unsigned int background,
                     const HandleOpening& opening) {
  bool rateBased = opening.kind == InitCall::kRateBased;
  // No header is owed until this opening's own header write fails.
  if (rateBased) writer.m_bHeaderWritten = 1;
  // The background is replaced even when the checks below refuse the opening.
  writer.m_crBackground = background;

  // Rounds up to a multiple of 4: 61 + 3 = 64 stays 64, 60 + 3 = 63 drops to 60. In 64 bits the
  // addition cannot overflow for a width near the int limit; FrameSizeAcceptable then judges the
  // result.
  long long roundedWidth = (static_cast<long long>(width) + 3) & ~3LL;
  int rateNumerator = 0;
  if (handle == nullptr || !FrameSizeAcceptable(roundedWidth, height)) return Failed(kDravikCauseArgument);
  if (rateBased && !RateNumerator(opening.framesPerSecond, &rateNumerator)) {
    return Failed(kDravikCauseArgument);
  }
  int frameWidth = static_cast<int>(roundedWidth);

  // From here on the writer holds the handle, even when a later step fails; the output held before
  // is replaced without being closed.
  writer.m_hOutput = handle;
  if (!AdoptFrameSize(writer, frameWidth, height, kMallocInDravikMessage)) {
    return Failed(kDravikCauseNoMemory);
  }
  // Fixed-rate openings leave m_dFrameRate as it was.
  if (rateBased) writer.m_dFrameRate = opening.framesPerSecond;

  HeaderText header = rateBased ? RateHeader(frameWidth, height, rateNumerator)
                                : FixedRateHeader(frameWidth, height, opening.pal != 0,
                                                  opening.interlaced != 0, opening.bottomFieldFirst != 0);
  if (writer.m_bWriteHeaders != 0) {
    bool written = WriteBlock(writer.m_hOutput, header.text, static_cast<uint32_t>(header.length));
    // A stream with a header of its own owes none from an earlier opening.
    writer.m_bHeaderWritten = rateBased && !written ? 0 : 1;
    // SystemFailure reads the last error, so no other system call may come between the failed
    // write and this line.
    if (!written) return SystemFailure(0);
  }
  // The copy gets the header line even when m_bWriteHeaders is 0.
  StartDebugCopy(writer, rateBased ? CopyDrive::kRateBased : CopyDrive::kStandard, header);
  return Done();
}

// InitYUVStream: every check before anything changes.
Outcome OpenStream(CDravik& writer, HANDLE handle, const DravikStreamFormat* format,
                   unsigned int background) {
  if (handle == nullptr || format == nullptr) return Failed(kDravikCauseArgument);
  long long roundedWidth = (static_cast<long long>(format->width) + 3) & ~3LL;
  if (!FrameSizeAcceptable(roundedWidth, format->height)) return Failed(kDravikCauseArgument);
  int frameWidth = static_cast<int>(roundedWidth);
  HeaderText header;
  // Built before any member changes, so a format the header cannot carry leaves the earlier
  // opening as it was.
  if (!StreamHeader(frameWidth, *format, &header)) return Failed(kDravikCauseArgument);

  writer.m_crBackground = background;
  // This header is never retried, nor is one of an earlier opening.
  writer.m_bRetryHeader = 0;
  writer.m_bHeaderWritten = 1;
  writer.m_hOutput = handle;
  if (!AdoptFrameSize(writer, frameWidth, format->height, kMallocInDravikMessage)) {
    return Failed(kDravikCauseNoMemory);
  }
  // StreamHeader has refused a denominator of 0 or less, so the division is defined; 30000 / 1001
  // gives about 29.97.
  writer.m_dFrameRate = static_cast<double>(format->rateNumerator) / format->rateDenominator;
  if (writer.m_bWriteHeaders != 0 &&
      !WriteBlock(writer.m_hOutput, header.text, static_cast<uint32_t>(header.length))) {
    return SystemFailure(0);
  }
  StartDebugCopy(writer, CopyDrive::kRateBased, header);
  return Done();
}

// CreateYUVFile. Every failure leaves the writer without an output, so that
// later frames never reach the stream held before (which is not closed).
Outcome CreateOnPath(CDravik& writer, const char* path, int width, int height) {
  // The width is not rounded here: 62 is accepted as it is, where the handle openings would use
  // 64, and an odd width is refused.
  if (!FrameSizeAcceptable(width, height)) {
    writer.m_hOutput = nullptr;
    return Failed(kDravikCauseArgument);
  }
  // A null path skips CreateFileA and joins the failure branch, reported there as an argument
  // error.
  HANDLE file = path == nullptr ? INVALID_HANDLE_VALUE
                                : CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    writer.m_hOutput = nullptr;
    // Taken before OutputDebugStringA, which can change the last error that SystemFailure reads.
    const Outcome failure = path == nullptr ? Failed(kDravikCauseArgument) : SystemFailure(0);
    OutputDebugStringA("\nFailed to create file.");
    return failure;
  }
  writer.m_hOutput = file;
  if (!AdoptFrameSize(writer, width, height, kMallocMessage)) return Failed(kDravikCauseNoMemory);
  HeaderText header = FixedRateHeader(width, height, false, false, false);
  // This stream has a header of its own: no retry of an earlier one.
  writer.m_bHeaderWritten = 1;
  // Written whatever m_bWriteHeaders says, unlike in the handle openings.
  if (!WriteBlock(writer.m_hOutput, header.text, static_cast<uint32_t>(header.length))) {
    return SystemFailure(0);
  }
  return Done();
}

}  // namespace
}  // namespace dravik::writer

using dravik::writer::HandleOpening;
using dravik::writer::InitCall;
using dravik::writer::Report;

int CDravik::CreateYUVFile(const char* path, int width, int height) {
  return Report(*this, dravik::writer::CreateOnPath(*this, path, width, height));
}

// The unnamed last argument is ignored.
int CDravik::InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int) {
  HandleOpening opening{InitCall::kStandard};
  opening.pal = pal;
  return Report(*this, dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening));
}

// The type of the fourth argument picks between this and the interlaced overload: a rate has to be
// passed as a double, since an int 25 would be taken as pal. retryHeader is stored even when the
// opening is refused.
int CDravik::InitYUV(HANDLE handle, int width, int height, double framesPerSecond, unsigned int background,
                     int, int retryHeader) {
  m_bRetryHeader = retryHeader;
  HandleOpening opening{InitCall::kRateBased};
  opening.framesPerSecond = framesPerSecond;
  return Report(*this, dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening));
}

int CDravik::InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int interlaced,
                     int bottomFieldFirst) {
  HandleOpening opening{InitCall::kInterlaced};
  opening.pal = pal;
  opening.interlaced = interlaced;
  opening.bottomFieldFirst = bottomFieldFirst;
  return Report(*this, dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening));
}

int CDravik::InitYUVStream(HANDLE handle, const DravikStreamFormat* format, unsigned int background) {
  return Report(*this, dravik::writer::OpenStream(*this, handle, format, background));
}
