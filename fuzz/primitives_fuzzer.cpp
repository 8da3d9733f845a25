// The six primitives on every CPU level this machine has, with arbitrary
// sizes, steps, factors, axes and orders, against buffers of exactly the
// region's extent: AddressSanitizer sees any byte read or written past them,
// and the checks below see a refused call that touched something, a gap byte
// between rows that changed, a result that breaks the operation's promise, or
// a CPU level whose bytes differ from the reference rows'.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "operations.h"

namespace {

using tessaline::Kernels;
using Bytes = std::vector<uint8_t>;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Sizes: mostly small and positive, sometimes zero or negative.
int Dimension(FuzzedDataProvider& in, int largest) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) return in.ConsumeIntegralInRange<int>(-3, 0);
  return in.ConsumeIntegralInRange<int>(1, largest);
}

// Steps: a row plus some slack, sometimes a little short of a row.
int StepFor(FuzzedDataProvider& in, int rowBytes) {
  return std::max(0, rowBytes + in.ConsumeIntegralInRange<int>(-2, 13));
}

// A buffer of exactly the extent of rows x rowBytes at step (one byte when
// the region has none), filled from the input.
struct Image {
  Image(FuzzedDataProvider& in, int rowBytes, int rows, int step)
      : rowBytes(rowBytes), rows(rows), step(step) {
    size_t extent =
        rowBytes > 0 && rows > 0 && step >= rowBytes ? static_cast<size_t>(rows - 1) * step + rowBytes : 1;
    bytes.resize(extent);
    for (auto& b : bytes) b = in.ConsumeIntegral<uint8_t>();
    before = bytes;
  }
  uint8_t* Data() { return bytes.data(); }
  const uint8_t* Row(int y) const { return bytes.data() + static_cast<size_t>(y) * step; }
  const uint8_t* OldRow(int y) const { return before.data() + static_cast<size_t>(y) * step; }
  bool Unchanged() const { return bytes == before; }
  // Bytes between the end of one row and the start of the next.
  bool GapsUnchanged() const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (static_cast<int>(i % step) >= rowBytes && bytes[i] != before[i]) return false;
    }
    return true;
  }

  int rowBytes, rows, step;
  std::vector<uint8_t> bytes, before;
};

void FuzzSet(const Kernels& k, FuzzedDataProvider& in, Bytes& out) {
  int width = Dimension(in, 80), height = Dimension(in, 40);
  int step = StepFor(in, 3 * width);
  uint8_t value[3];
  for (auto& v : value) v = in.ConsumeIntegral<uint8_t>();
  Image dst(in, 3 * width, height, step);
  int status = tessaline::Set(k, value, dst.Data(), step, TessalineSize{width, height});
  out = dst.bytes;
  if (status != TESSALINE_OK) return Require(dst.Unchanged());
  Require(dst.GapsUnchanged());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) Require(std::memcmp(dst.Row(y) + 3 * x, value, 3) == 0);
  }
}

void FuzzCopy(FuzzedDataProvider& in, Bytes& out) {
  int width = Dimension(in, 80), height = Dimension(in, 40);
  Image src(in, 3 * width, height, StepFor(in, 3 * width));
  Image dst(in, 3 * width, height, StepFor(in, 3 * width));
  int status = tessaline::Copy(src.Data(), src.step, dst.Data(), dst.step, TessalineSize{width, height});
  out = dst.bytes;
  Require(src.Unchanged());
  if (status != TESSALINE_OK) return Require(dst.Unchanged());
  Require(dst.GapsUnchanged());
  for (int y = 0; y < height; ++y) Require(std::memcmp(dst.Row(y), src.Row(y), 3 * width) == 0);
}

void FuzzMirror(const Kernels& k, FuzzedDataProvider& in, Bytes& out) {
  int width = Dimension(in, 80), height = Dimension(in, 40);
  int axis = in.ConsumeIntegralInRange<int>(-1, 3);
  Image src(in, 3 * width, height, StepFor(in, 3 * width));
  Image dst(in, 3 * width, height, StepFor(in, 3 * width));
  int status =
      tessaline::Mirror(k, src.Data(), src.step, dst.Data(), dst.step, TessalineSize{width, height}, axis);
  out = dst.bytes;
  Require(src.Unchanged());
  if (status != TESSALINE_OK) return Require(dst.Unchanged());
  Require(dst.GapsUnchanged());
  for (int y = 0; y < height; ++y) {
    int fromRow = axis == TESSALINE_AXIS_VERTICAL ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      int fromColumn = axis == TESSALINE_AXIS_HORIZONTAL ? x : width - 1 - x;
      Require(std::memcmp(dst.Row(y) + 3 * x, src.Row(fromRow) + 3 * fromColumn, 3) == 0);
    }
  }
}

void FuzzSwap(const Kernels& k, FuzzedDataProvider& in, Bytes& out) {
  int width = Dimension(in, 80), height = Dimension(in, 40);
  int order[3];
  bool redBlue = in.ConsumeBool();
  for (int c = 0; c < 3; ++c) order[c] = redBlue ? 2 - c : in.ConsumeIntegralInRange<int>(-1, 3);
  Image image(in, 3 * width, height, StepFor(in, 3 * width));
  int status = tessaline::SwapChannels(k, image.Data(), image.step, TessalineSize{width, height}, order);
  out = image.bytes;
  if (status != TESSALINE_OK) return Require(image.Unchanged());
  Require(image.GapsUnchanged());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) Require(image.Row(y)[3 * x + c] == image.OldRow(y)[3 * x + order[c]]);
    }
  }
}

// Factors: the exact ratio, a nearby or wild value, or no number at all.
double Factor(FuzzedDataProvider& in, int to, int from) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return from != 0 ? static_cast<double>(to) / from : 1.0;
    case 1:
      return in.ConsumeFloatingPointInRange<double>(1e-3, 1e3);
    case 2:
      return in.ConsumeFloatingPoint<double>();
    case 3: {
      const double odd[] = {0.0, -1.0, NAN, INFINITY, -INFINITY, 1e-300, 1e300, 4.9e-324};
      return odd[in.ConsumeIntegralInRange<int>(0, 7)];
    }
    default:
      return from != 0 ? static_cast<double>(to) / from * (1 + 1e-12) : 1.0;
  }
}

void FuzzResize(const Kernels& k, FuzzedDataProvider& in, Bytes& out) {
  int srcWidth = Dimension(in, 64), srcHeight = Dimension(in, 48);
  TessalineRect roi{0, 0, srcWidth, srcHeight};
  if (in.ConsumeBool()) {
    roi.x = in.ConsumeIntegralInRange<int>(-1, std::max(0, srcWidth));
    roi.y = in.ConsumeIntegralInRange<int>(-1, std::max(0, srcHeight));
    roi.width = in.ConsumeIntegralInRange<int>(-1, std::max(0, srcWidth - roi.x) + 1);
    roi.height = in.ConsumeIntegralInRange<int>(-1, std::max(0, srcHeight - roi.y) + 1);
  }
  int dstWidth = Dimension(in, 96), dstHeight = Dimension(in, 64);
  double xFactor = Factor(in, dstWidth, roi.width);
  double yFactor = Factor(in, dstHeight, roi.height);
  int interpolation =
      in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int>() : TESSALINE_LINEAR;
  Image src(in, 3 * srcWidth, srcHeight, StepFor(in, 3 * srcWidth));
  Image dst(in, 3 * dstWidth, dstHeight, StepFor(in, 3 * dstWidth));
  int status =
      tessaline::Resize(k, src.Data(), TessalineSize{srcWidth, srcHeight}, src.step, roi, dst.Data(),
                        dst.step, TessalineSize{dstWidth, dstHeight}, xFactor, yFactor, interpolation);
  out = dst.bytes;
  Require(src.Unchanged());
  if (status != TESSALINE_OK) return Require(dst.Unchanged());
  Require(dst.GapsUnchanged());
  // A source of one colour stays that colour.
  bool uniform = true;
  for (int y = 0; y < roi.height && uniform; ++y) {
    for (int x = 0; x < roi.width && uniform; ++x) {
      uniform = std::memcmp(src.Row(roi.y + y) + 3 * (roi.x + x), src.Row(roi.y) + 3 * roi.x, 3) == 0;
    }
  }
  if (!uniform) return;
  for (int y = 0; y < dstHeight; ++y) {
    for (int x = 0; x < dstWidth; ++x) {
      Require(std::memcmp(dst.Row(y) + 3 * x, src.Row(roi.y) + 3 * roi.x, 3) == 0);
    }
  }
}

void FuzzConvert(const Kernels& k, FuzzedDataProvider& in, Bytes& out) {
  int width = Dimension(in, 80), height = Dimension(in, 40);
  int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
  Image src(in, 3 * width, height, StepFor(in, 3 * width));
  int steps[3] = {StepFor(in, width), StepFor(in, chromaWidth), StepFor(in, chromaWidth)};
  Image y(in, width, height, steps[0]);
  Image cb(in, chromaWidth, chromaHeight, steps[1]);
  Image cr(in, chromaWidth, chromaHeight, steps[2]);
  uint8_t* planes[3] = {y.Data(), cb.Data(), cr.Data()};
  int status = tessaline::RgbToYCbCr420(k, src.Data(), src.step, planes, steps, TessalineSize{width, height});
  out = y.bytes;
  out.insert(out.end(), cb.bytes.begin(), cb.bytes.end());
  out.insert(out.end(), cr.bytes.begin(), cr.bytes.end());
  Require(src.Unchanged());
  if (status != TESSALINE_OK) return Require(y.Unchanged() && cb.Unchanged() && cr.Unchanged());
  Require(y.GapsUnchanged() && cb.GapsUnchanged() && cr.GapsUnchanged());
  for (int r = 0; r < height; ++r) {
    for (int x = 0; x < width; ++x) Require(y.Row(r)[x] >= 16 && y.Row(r)[x] <= 235);
  }
  for (int r = 0; r < chromaHeight; ++r) {
    for (int x = 0; x < chromaWidth; ++x) {
      Require(cb.Row(r)[x] >= 16 && cb.Row(r)[x] <= 240 && cr.Row(r)[x] >= 16 && cr.Row(r)[x] <= 240);
    }
  }
}

// One operation chosen by the input, with the given rows; its output buffers.
Bytes RunOperation(const Kernels& k, FuzzedDataProvider& in) {
  Bytes out;
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      FuzzSet(k, in, out);
      break;
    case 1:
      FuzzCopy(in, out);
      break;
    case 2:
      FuzzMirror(k, in, out);
      break;
    case 3:
      FuzzSwap(k, in, out);
      break;
    case 4:
      FuzzResize(k, in, out);
      break;
    default:
      FuzzConvert(k, in, out);
      break;
  }
  return out;
}

}  // namespace

// The operation at a CPU level of this machine, then with the reference
// rows on the same input: the bytes must be the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  int highest = static_cast<int>(simd::DetectedCpuLevel());
  auto level = static_cast<simd::CpuLevel>(in.ConsumeIntegralInRange<int>(0, highest));
  FuzzedDataProvider again(data, size);
  again.ConsumeIntegralInRange<int>(0, highest);
  const Bytes atLevel = RunOperation(tessaline::KernelsFor(level), in);
  Require(RunOperation(tessaline::ReferenceKernels(), again) == atLevel);
  return 0;
}
