// The five opening calls, CloseFile and ImageToYUV in arbitrary order with
// arbitrary sizes, rates and flags on one writer. After every call the
// writer's size and buffers must agree (a picture of its frame size is
// converted through them), a successful opening must have written exactly
// its header line, and a refused one nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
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

// Frames above this many bytes are not opened here (the large-size tests
// cover them); refusals of larger sizes still run.
constexpr int64_t kLargestCanvas = 1 << 18;

// Half the draws are small sizes from -5 to 130, a quarter come from the edges and a quarter are
// any int. The edges straddle the limit in FrameSizeAccepted: 3 * 26754 * 26754 is 2147329548,
// below 2^31, while 3 * 26756 * 26756 is 2147650608, above it.
int Size(FuzzedDataProvider& in) {
  const int edges[] = {0,         -1,    -2,    -3,    -4,    1,     2,      3, 5, INT32_MAX, INT32_MAX - 2,
                       INT32_MIN, 46340, 46342, 26754, 26756, 65536, 1 << 30};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return edges[in.ConsumeIntegralInRange<size_t>(0, sizeof edges / sizeof *edges - 1)];
    case 1:
      return in.ConsumeIntegral<int>();
    default:
      return in.ConsumeIntegralInRange<int>(-5, 130);
  }
}

// Several of the values test the rounding to thousandths that the caller predicts: 12.3454 scales
// to 12345.9 and is cut to 12345, and 0.0004 scales to 0.9 and gives 0. NaN, infinity and the
// negative values must be refused.
double Rate(FuzzedDataProvider& in) {
  const double usual[] = {25.0,    29.97, 23.976,      12.3455,      12.3454, 0.0, 0.0004,  0.0005,
                          -0.0001, -1.0,  2147483.647, 2147483.6475, 1e300,   NAN, INFINITY};
  if (in.ConsumeBool()) return usual[in.ConsumeIntegralInRange<size_t>(0, 14)];
  return in.ConsumeFloatingPoint<double>();
}

bool Drawable(int64_t width, int64_t height) {
  return FrameSizeAccepted(width, height) && 3 * width * height <= kLargestCanvas;
}

std::string Header(int64_t width, int64_t height, const char* rate, char scan) {
  char text[96];
  std::snprintf(text, sizeof text, "YUV4MPEG2 W%lld H%lld F%s I%c A0:0\n", static_cast<long long>(width),
                static_cast<long long>(height), rate, scan);
  return text;
}

// What one opening returned and what it should have written. The switch in the entry point fills
// it, and the checks after the switch hold it against the bytes in the output.
struct Opening {
  int result;
  int64_t width, height;  // the size asked for, after rounding
  std::string header;     // what a successful opening writes
  bool headerAlways;      // written also by a raw writer
};

// The frame size and buffers agree: a picture of the frame size converts
// through the working buffer into a frame of exactly that size.
void CheckBuffers(CDravik& writer, FuzzedDataProvider& in) {
  Require(writer.m_nLumaSize == static_cast<unsigned>(writer.m_nWidth) * writer.m_nHeight);
  std::vector<uint8_t> source(3 * static_cast<size_t>(writer.m_nLumaSize), in.ConsumeIntegral<uint8_t>());
  std::vector<uint8_t> frame(FrameBytes(writer.m_nWidth, writer.m_nHeight));
  int converted = writer.ImageToYUV(source.data(), frame.data());
  Require(converted == (writer.m_pFlipped != nullptr ? 1 : 0));
}

}  // namespace

// Runs up to six steps on one writer, so each step meets the size, buffers and handle the earlier
// ones left. Kind 4 closes, kind 5 only converts, and the other kinds open a fresh output without
// closing first. Each opening predicts its header, and the checks at the end of the step compare
// it with what the output holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  CDravik writer(in.ConsumeBool() ? 1 : 0);
  HandleLedger ledger;
  std::vector<std::unique_ptr<MemoryOutput>> outputs;

  for (int step = 0; step < 6 && in.remaining_bytes() > 0; ++step) {
    int kind = in.ConsumeIntegralInRange<int>(0, 6);
    if (kind == 4) {
      ledger.CloseFile(writer);
      Require(writer.m_pFrame == nullptr && writer.m_hOutput == nullptr);
      CheckBuffers(writer, in);
      continue;
    }
    if (kind == 5) {
      CheckBuffers(writer, in);
      continue;
    }
    int width = Size(in), height = Size(in);
    // CreateYUVFile takes the width as given, while the other openings round it up: 6 stays 6 for
    // kind 0 and becomes 8 for the rest.
    int64_t adopted = kind == 0 ? width : RoundedWidth(width);
    // Sizes that would be accepted but are too large are passed over, as 4 x 46340 with its 556080
    // bytes; sizes due for refusal go on.
    if (FrameSizeAccepted(adopted, height) && !Drawable(adopted, height)) continue;

    outputs.push_back(std::make_unique<MemoryOutput>());
    const MemoryOutput& output = *outputs.back();
    // A null handle, one draw in ten, lifts the demand for success below; InitYUVStream must even
    // refuse it.
    HANDLE handle = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? nullptr : output.NewHandle();
    ledger.Add(handle);
    const int oldWidth = writer.m_nWidth, oldHeight = writer.m_nHeight;

    Opening opening{0, adopted, height, "", false};
    switch (kind) {
      case 0:
        opening.result = writer.CreateYUVFile(output.Path().c_str(), width, height);
        // Here the writer opens its own handle from the path, so the ledger learns of it only now.
        ledger.Add(writer.m_hOutput);
        opening.header = Header(adopted, height, "30000:1001", 'p');
        opening.headerAlways = true;
        if (FrameSizeAccepted(adopted, height)) Require(opening.result == 1);
        break;
      case 1: {
        int pal = in.ConsumeIntegral<int>();
        opening.result = writer.InitYUV(handle, width, height, pal, in.ConsumeIntegral<uint32_t>(),
                                        in.ConsumeIntegral<int>());
        opening.header = Header(adopted, height, pal ? "25000:1000" : "30000:1001", 'p');
        if (handle != nullptr && FrameSizeAccepted(adopted, height)) Require(opening.result == 1);
        break;
      }
      case 2: {
        double fps = Rate(in);
        opening.result = writer.InitYUV(handle, width, height, fps, in.ConsumeIntegral<uint32_t>(),
                                        in.ConsumeIntegral<int>(), in.ConsumeIntegral<int>());
        double scaled = fps * 1000 + 0.5;
        bool rateFits = fps >= 0 && scaled < 2147483648.0;
        // The text is built only once the rate is known to fit, since converting NaN or an
        // out-of-range double to int is undefined.
        if (opening.result == 1) {
          Require(rateFits);
          opening.header =
              Header(adopted, height, (std::to_string(static_cast<int>(scaled)) + ":1000").c_str(), 'p');
        }
        if (handle != nullptr && rateFits && FrameSizeAccepted(adopted, height)) {
          Require(opening.result == 1);
        }
        break;
      }
      case 6: {
        // Terms from a few that matter, or anything.
        auto term = [&in]() {
          const int usual[] = {0, 1, -1, 11, 1001, 24000, INT32_MAX, INT32_MIN};
          return in.ConsumeBool() ? usual[in.ConsumeIntegralInRange<size_t>(0, 7)]
                                  : in.ConsumeIntegral<int>();
        };
        DravikStreamFormat format{};
        format.width = width;
        format.height = height;
        format.rateNumerator = term();
        format.rateDenominator = term();
        format.interlacing = in.ConsumeIntegralInRange<int>(-1, 3);
        format.aspectNumerator = term();
        format.aspectDenominator = term();
        format.chromaSiting = in.ConsumeIntegralInRange<int>(-1, 2);
        opening.result = writer.InitYUVStream(handle, &format, in.ConsumeIntegral<uint32_t>());
        // An aspect of 0:0 means unknown and is valid; one nonzero term, as in 1:0, makes both
        // have to be positive.
        const bool aspectKnown = format.aspectNumerator != 0 || format.aspectDenominator != 0;
        const bool valid = format.rateNumerator > 0 && format.rateDenominator > 0 &&
                           (!aspectKnown || (format.aspectNumerator > 0 && format.aspectDenominator > 0)) &&
                           format.interlacing >= 0 && format.interlacing <= 2 && format.chromaSiting >= 0 &&
                           format.chromaSiting <= 1;
        char text[160];
        // The scan letter is looked up only when the format is valid, so 0, 1 and 2 give p, t and
        // b, and -1 or 3 never reads outside the literal.
        std::snprintf(text, sizeof text, "YUV4MPEG2 W%lld H%d F%d:%d I%c A%d:%d%s\n",
                      static_cast<long long>(adopted), height, format.rateNumerator, format.rateDenominator,
                      valid ? "ptb"[format.interlacing] : '?', format.aspectNumerator,
                      format.aspectDenominator, format.chromaSiting == 1 ? " C420jpeg" : "");
        opening.header = text;
        // The line must stay under 80 characters with its line feed: 128 x 130 with ten-digit
        // terms and the siting mark makes 78.
        const bool accepted =
            handle != nullptr && FrameSizeAccepted(adopted, height) && valid && opening.header.size() < 80;
        Require(opening.result == (accepted ? 1 : 0));
        break;
      }
      default: {
        int pal = in.ConsumeIntegral<int>();
        unsigned background = in.ConsumeIntegral<uint32_t>();
        int interlaced = in.ConsumeIntegral<int>(), bottomFirst = in.ConsumeIntegral<int>();
        opening.result = writer.InitYUV(handle, width, height, pal, background, interlaced, bottomFirst);
        opening.header = Header(adopted, height, pal ? "25000:1000" : "30000:1001",
                                !interlaced   ? 'p'
                                : bottomFirst ? 'b'
                                              : 't');
        if (handle != nullptr && FrameSizeAccepted(adopted, height)) Require(opening.result == 1);
        break;
      }
    }

    std::vector<uint8_t> written = output.Bytes();
    if (opening.result == 1) {
      Require(writer.m_nWidth == adopted && writer.m_nHeight == height);
      Require(writer.m_pFrame != nullptr && writer.m_pCanvas != nullptr && writer.m_pFlipped != nullptr);
      // A raw writer must leave the output empty, except in the CreateYUVFile case, which sets
      // headerAlways.
      bool expectHeader = opening.headerAlways || writer.m_bWriteHeaders != 0;
      Require(std::string(written.begin(), written.end()) == (expectHeader ? opening.header : ""));
    } else {
      Require(written.empty());
      // A refused opening must not disturb the size in use, as the buffers of an earlier opening
      // may still be in place.
      Require(writer.m_nWidth == oldWidth && writer.m_nHeight == oldHeight);
    }
    CheckBuffers(writer, in);
  }
  // Closes the output the writer still holds; handles it gave up or never took are closed by the
  // ledger's destructor.
  ledger.CloseFile(writer);
  return 0;
}
