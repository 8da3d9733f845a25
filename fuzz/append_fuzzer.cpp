// AppendFrame on a writer opened at an arbitrary frame size, with pictures of
// arbitrary sizes (smaller, larger in one or both directions, odd, zero,
// negative), repeat counts and cancel events. Pictures sit in buffers of
// exactly their size. The output must hold the header and then only whole
// records, as many as the results promise.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "memory_output.h"

namespace {

using dravik::fuzz::FrameBytes;
using dravik::fuzz::FrameSizeAccepted;
using dravik::fuzz::HandleLedger;
using dravik::fuzz::MemoryOutput;
using dravik::fuzz::Require;
using dravik::fuzz::RoundedWidth;

// One draw in eight gives the frame's own side, one a side of 0 or less, one a side within 3 of
// the frame's, and the other five a side from 1 to twice the frame's plus 8, as 1 to 136 for 64.
// That last range needs a frame side of at least -3 to stay valid.
int PictureSide(FuzzedDataProvider& in, int frameSide) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return frameSide;
    case 1:
      return in.ConsumeIntegralInRange<int>(-2, 0);
    case 2:
      return frameSide + in.ConsumeIntegralInRange<int>(-3, 3);
    default:
      return in.ConsumeIntegralInRange<int>(1, 2 * frameSide + 8);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool framed = in.ConsumeBool();
  CDravik writer(framed ? 1 : 0);
  HandleLedger ledger;
  MemoryOutput output;
  HANDLE handle = output.NewHandle();
  ledger.Add(handle);

  int width = in.ConsumeIntegralInRange<int>(-2, 72), height = in.ConsumeIntegralInRange<int>(-2, 48);
  bool opened = writer.InitYUV(handle, width, height, in.ConsumeIntegral<int>(),
                               in.ConsumeIntegral<uint32_t>(), 0) == 1;
  // The width is rounded up to a multiple of 4 first, so 1 opens as 4, while -2 becomes 0 and is
  // refused; an odd height is refused as it is.
  Require(opened == FrameSizeAccepted(RoundedWidth(width), height));
  size_t expected = output.Size();
  // A 4 x 2 frame takes 8 + 2 * 2 = 12 bytes, or 18 with the six of "FRAME\n" before it.
  const uint64_t record = FrameBytes(writer.m_nWidth, writer.m_nHeight) + (framed ? 6 : 0);

  HANDLE cancel = nullptr;
  if (in.ConsumeBool()) {
    // Manual reset matters: the wait below would clear an auto-reset event, and AppendFrame would
    // then no longer find it signalled.
    cancel = CreateEventA(nullptr, TRUE, in.ConsumeBool(), nullptr);
    Require(cancel != nullptr);
  }
  const bool cancelled = cancel != nullptr && WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0;

  for (int call = 0; call < 3 && in.remaining_bytes() > 0; ++call) {
    int pictureWidth = PictureSide(in, writer.m_nWidth);
    int pictureHeight = PictureSide(in, writer.m_nHeight);
    int repeat = in.ConsumeIntegralInRange<int>(-1, 3);
    bool sized = pictureWidth > 0 && pictureHeight > 0;
    // An unusable size still gets one byte, so that data() points at something.
    std::vector<uint8_t> picture(sized ? 3 * static_cast<size_t>(pictureWidth) * pictureHeight : 1);
    std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(64);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = fill.empty() ? 0 : fill[i % fill.size()];

    int result = writer.AppendFrame(picture.data(), pictureWidth, pictureHeight, repeat, cancel);
    if (opened && sized) {
      Require(result == 1);
      // A cancelled call and a repeat of 0 or -1 must also return 1 but add nothing.
      if (!cancelled && repeat > 0) expected += repeat * record;
    }
    if (result == 0) Require(!(opened && sized));
    Require(output.Size() == expected);
  }

  std::vector<uint8_t> bytes = output.Bytes();
  size_t at = 0;
  if (framed && opened) {
    while (at < bytes.size() && bytes[at] != '\n') ++at;
    Require(std::string(bytes.begin(), bytes.begin() + at).rfind("YUV4MPEG2 W", 0) == 0);
    ++at;
  }
  for (; at < bytes.size(); at += record) {
    // A remainder shorter than a record means a frame was cut off.
    Require(bytes.size() - at >= record);
    if (framed) Require(std::string(bytes.begin() + at, bytes.begin() + at + 6) == "FRAME\n");
    size_t luma = at + (framed ? 6 : 0);
    for (size_t i = 0; i < static_cast<size_t>(writer.m_nWidth) * writer.m_nHeight; ++i) {
      Require(bytes[luma + i] >= 16 && bytes[luma + i] <= 235);
    }
  }
  if (cancel != nullptr) CloseHandle(cancel);
  ledger.CloseFile(writer);
  return 0;
}
