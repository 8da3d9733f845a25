// The host's picture pipeline on arbitrary bytes: decode a BMP, read an
// orientation (from the bytes' Exif/TIFF structure or the input), turn the
// picture upright, plan its fit into a frame, pre-scale it as planned and
// append it to a raw writer. Every step must keep its sizes consistent and
// the writer must receive exactly one whole frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "memory_output.h"
#include "show/fit.h"
#include "show/picture/announced_size.h"
#include "show/picture/bmp_reader.h"
#include "show/picture/exif_orientation.h"
#include "show/picture/orientation.h"

namespace {

using dravik::fuzz::FrameBytes;
using dravik::fuzz::HandleLedger;
using dravik::fuzz::MemoryOutput;
using dravik::fuzz::Require;

// Matches how the buffer from ResampleBitmap is released, with std::free; a unique_ptr with its
// default deleter would use delete instead.
struct FreeBuffer {
  void operator()(unsigned char* buffer) const { std::free(buffer); }
};

// Half the draws take a listed ratio, the rest anything from 0.05 to 20. The index range must
// follow the table if it grows.
double PixelAspect(FuzzedDataProvider& in) {
  const double usual[] = {1.0, 10.0 / 11.0, 12.0 / 11.0, 40.0 / 33.0, 16.0 / 11.0};
  if (in.ConsumeBool()) return usual[in.ConsumeIntegralInRange<int>(0, 4)];
  return in.ConsumeFloatingPointInRange<double>(0.05, 20.0);
}

// The pixels pointer borrows either the upright picture or the resampled buffer. That buffer is
// owned outside the if block, so it lives until AppendFrame has read it.
void Append(const dravik::show::Picture& upright, dravik::show::Size frame, dravik::show::FitMode mode,
            double aspect) {
  const dravik::show::FitPlan plan =
      dravik::show::PlanFit({upright.width, upright.height}, frame, mode, aspect);
  const unsigned char* pixels = upright.bgr.data();
  dravik::show::Size size{upright.width, upright.height};
  std::unique_ptr<unsigned char, FreeBuffer> resampled;
  if (plan.resample) {
    Require(plan.target.width >= 1 && plan.target.height >= 1);
    // Widths round up to a multiple of 4, so a target of 61 needs 64 columns. The rounded width
    // must still fit the frame, itself a multiple of 4.
    Require((plan.target.width + 3) / 4 * 4 <= frame.width && plan.target.height <= frame.height);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = upright.width;
    header.biHeight = upright.height;
    header.biBitCount = 24;
    unsigned char* buffer = nullptr;
    Require(ResampleBitmap(pixels, header, &buffer, plan.target.width, plan.target.height) == 1);
    resampled.reset(buffer);
    pixels = buffer;
    // The resampled rows have the rounded width, so the writer must be told 64, not 61, or it
    // would misplace every row after the first.
    size = {(plan.target.width + 3) / 4 * 4, plan.target.height};
  }

  CDravik writer(0);
  HandleLedger ledger;
  MemoryOutput output;
  HANDLE handle = output.NewHandle();
  ledger.Add(handle);
  Require(writer.InitYUV(handle, frame.width, frame.height, 1, 0x00102030, 0) == 1);
  Require(writer.AppendFrame(pixels, size.width, size.height, 1, nullptr) == 1);
  // Measured before CloseFile, so the whole frame must have reached the output by the time
  // AppendFrame returns.
  Require(output.Size() == FrameBytes(frame.width, frame.height));
  ledger.CloseFile(writer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const dravik::show::Size frame{4 * in.ConsumeIntegralInRange<int>(1, 24),
                                 2 * in.ConsumeIntegralInRange<int>(1, 32)};
  const auto mode = static_cast<dravik::show::FitMode>(in.ConsumeIntegralInRange<int>(0, 2));
  const double aspect = PixelAspect(in);
  const int chosenOrientation = in.ConsumeIntegralInRange<int>(0, 9);
  // Takes everything left, so the other choices must be drawn first. The provider draws numbers
  // from the end of the input, which leaves the picture's bytes at its front.
  const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();

  const int exif = dravik::show::JpegExifOrientation(file.data(), file.size());
  Require(exif >= 1 && exif <= 8);
  const int tiff = dravik::show::TiffOrientation(file.data(), file.size());
  Require(tiff >= 1 && tiff <= 8);
  // 0 defers to the TIFF reader; 9 lies outside the readers' 1 to 8 and goes on to
  // ApplyOrientation as it is.
  const int orientation = chosenOrientation == 0 ? tiff : chosenOrientation;

  if (!dravik::show::LooksLikeBmp(file.data(), file.size())) return 0;
  // Run-length files announce large pictures in a few bytes: keep each run short.
  const auto announced = dravik::show::BmpAnnouncedSize(file.data(), file.size());
  // Multiplied in 64 bits so that the product cannot wrap. 2048 x 2048 still passes; a file with
  // no announced size goes on to ReadBmp.
  if (announced && uint64_t{announced->width} * announced->height > (uint64_t{1} << 22)) return 0;
  dravik::show::Picture stored;
  try {
    stored = dravik::show::ReadBmp(file.data(), file.size());
  } catch (const dravik::show::PictureError&) {
    return 0;
  }
  // Kept now because stored is moved from on the next line.
  const int storedWidth = stored.width, storedHeight = stored.height;
  const dravik::show::Picture upright = dravik::show::ApplyOrientation(std::move(stored), orientation);
  const bool swaps = dravik::show::OrientationSwapsSides(orientation);
  // A stored 5 x 3 picture must come out 3 x 5 when the orientation swaps sides.
  Require(upright.width == (swaps ? storedHeight : storedWidth));
  Require(upright.height == (swaps ? storedWidth : storedHeight));
  // Rows are packed without padding: 3 x 5 pixels take exactly 45 bytes.
  Require(upright.bgr.size() == 3 * static_cast<size_t>(upright.width) * upright.height);
  Append(upright, frame, mode, aspect);
  return 0;
}
