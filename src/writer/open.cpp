// The five opening calls.
#include "Dravik.h"
#include "writer/buffers.h"
#include "writer/debug_copy.h"
#include "writer/frame_layout.h"
#include "writer/header_text.h"
#include "writer/output.h"

namespace dravik::writer {
namespace {

// Which InitYUV call opened the stream, and so how its header line reads.
enum class InitCall {
  kStandard,
  kInterlaced,
  kRateBased
};

struct HandleOpening {
  InitCall kind;
  int pal = 0;
  int interlaced = 0;
  int bottomFieldFirst = 0;
  double framesPerSecond = 0.0;
};

// The sequence the three InitYUV overloads share.
int OpenOnHandle(CDravik& writer, HANDLE handle, int width, int height, unsigned int background,
                 const HandleOpening& opening) {
  bool rateBased = opening.kind == InitCall::kRateBased;
  // No header is owed until this opening's own header write fails.
  if (rateBased) writer.m_bHeaderWritten = 1;
  writer.m_crBackground = background;

  long long roundedWidth = (static_cast<long long>(width) + 3) & ~3LL;
  int rateNumerator = 0;
  if (handle == nullptr || !FrameSizeAcceptable(roundedWidth, height)) return 0;
  if (rateBased && !RateNumerator(opening.framesPerSecond, &rateNumerator)) return 0;
  int frameWidth = static_cast<int>(roundedWidth);

  writer.m_hOutput = handle;
  if (!AdoptFrameSize(writer, frameWidth, height, kMallocInDravikMessage)) return 0;
  if (rateBased) writer.m_dFrameRate = opening.framesPerSecond;

  HeaderText header = rateBased ? RateHeader(frameWidth, height, rateNumerator)
                                : FixedRateHeader(frameWidth, height, opening.pal != 0,
                                                  opening.interlaced != 0, opening.bottomFieldFirst != 0);
  if (writer.m_bWriteHeaders != 0) {
    bool written = WriteBlock(writer.m_hOutput, header.text, static_cast<uint32_t>(header.length));
    // A stream with a header of its own owes none from an earlier opening.
    writer.m_bHeaderWritten = rateBased && !written ? 0 : 1;
    if (!written) return 0;
  }
  StartDebugCopy(writer, rateBased ? CopyDrive::kRateBased : CopyDrive::kStandard, header);
  return 1;
}

// InitYUVStream: every check before anything changes.
int OpenStream(CDravik& writer, HANDLE handle, const DravikStreamFormat* format, unsigned int background) {
  if (handle == nullptr || format == nullptr) return 0;
  long long roundedWidth = (static_cast<long long>(format->width) + 3) & ~3LL;
  if (!FrameSizeAcceptable(roundedWidth, format->height)) return 0;
  int frameWidth = static_cast<int>(roundedWidth);
  HeaderText header;
  if (!StreamHeader(frameWidth, *format, &header)) return 0;

  writer.m_crBackground = background;
  // This header is never retried, nor is one of an earlier opening.
  writer.m_bRetryHeader = 0;
  writer.m_bHeaderWritten = 1;
  writer.m_hOutput = handle;
  if (!AdoptFrameSize(writer, frameWidth, format->height, kMallocInDravikMessage)) return 0;
  writer.m_dFrameRate = static_cast<double>(format->rateNumerator) / format->rateDenominator;
  if (writer.m_bWriteHeaders != 0 &&
      !WriteBlock(writer.m_hOutput, header.text, static_cast<uint32_t>(header.length))) {
    return 0;
  }
  StartDebugCopy(writer, CopyDrive::kRateBased, header);
  return 1;
}

}  // namespace
}  // namespace dravik::writer

using dravik::writer::HandleOpening;
using dravik::writer::InitCall;

int CDravik::CreateYUVFile(const char* path, int width, int height) {
  // Every failure leaves the writer without an output, so that later frames
  // never reach the stream held before (which is not closed).
  if (!dravik::writer::FrameSizeAcceptable(width, height)) {
    m_hOutput = nullptr;
    return 0;
  }
  HANDLE file = path == nullptr ? INVALID_HANDLE_VALUE
                                : CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    m_hOutput = nullptr;
    OutputDebugStringA("\nFailed to create file.");
    return 0;
  }
  m_hOutput = file;
  if (!dravik::writer::AdoptFrameSize(*this, width, height, dravik::writer::kMallocMessage)) {
    return 0;
  }
  dravik::writer::HeaderText header = dravik::writer::FixedRateHeader(width, height, false, false, false);
  // This stream has a header of its own: no retry of an earlier one.
  m_bHeaderWritten = 1;
  return dravik::writer::WriteBlock(m_hOutput, header.text, static_cast<uint32_t>(header.length)) ? 1 : 0;
}

int CDravik::InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int) {
  HandleOpening opening{InitCall::kStandard};
  opening.pal = pal;
  return dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening);
}

int CDravik::InitYUV(HANDLE handle, int width, int height, double framesPerSecond, unsigned int background,
                     int, int retryHeader) {
  m_bRetryHeader = retryHeader;
  HandleOpening opening{InitCall::kRateBased};
  opening.framesPerSecond = framesPerSecond;
  return dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening);
}

int CDravik::InitYUV(HANDLE handle, int width, int height, int pal, unsigned int background, int interlaced,
                     int bottomFieldFirst) {
  HandleOpening opening{InitCall::kInterlaced};
  opening.pal = pal;
  opening.interlaced = interlaced;
  opening.bottomFieldFirst = bottomFieldFirst;
  return dravik::writer::OpenOnHandle(*this, handle, width, height, background, opening);
}

int CDravik::InitYUVStream(HANDLE handle, const DravikStreamFormat* format, unsigned int background) {
  return dravik::writer::OpenStream(*this, handle, format, background);
}
