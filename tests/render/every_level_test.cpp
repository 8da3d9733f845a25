// The rendering rows of every CPU level against the C rows, on awkward
// lengths, with guard bytes around every destination and sources that end
// at their allocation's last byte; then whole frames at every level and
// thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render_test_util.h"
#include "rows.h"
#include "support/every_level.h"
#include "support/guarded_image.h"
#include "support/kernel_report.h"
#include "threshold_map.h"

namespace dravik::show::render {
namespace {

using dravik::test::Context;
using dravik::test::GuardedImage;
using dravik::test::OutsideUnchanged;
using dravik::test::SameRegion;
using simd::CpuLevel;
using test::Image;
using test::NoisyImage;

// The tests seed from this value or a small offset of it, so a failing case gets the same input
// again on the next run.
constexpr uint32_t kSeed = 20261224;
// A destination of count elements of T in a guarded block, flush with the
// end of its allocation or not, pre-filled from seed.
template <class T>
GuardedImage Guarded(size_t count, bool flush, uint32_t seed) {
  // Converts elements to bytes: 17 values of int16_t make a row of 34 bytes.
  return dravik::test::GuardedRow(count * sizeof(T), flush, seed);
}

// T must be the type the image was sized for in Guarded; the cast checks nothing.
template <class T>
T* As(GuardedImage& image) {
  return reinterpret_cast<T*>(image.data());
}

std::vector<uint8_t> RandomBytes(size_t count, std::mt19937& random) {
  std::vector<uint8_t> bytes(count);
  // Keeps the top eight bits of each 32-bit draw, so 0xAB123456 gives 0xAB. The output of mt19937
  // is fixed by the C++ standard, and without a distribution class the bytes do not depend on the
  // library.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() >> 24);
  return bytes;
}

// Lengths around the 16- and 32-byte vectors and the 4- and 8-pixel steps.
const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 1921};

// Gives the shared fixture a suite name of its own, which the instantiation at the end refers to.
// GetParam() is the CPU level under test, and RowsFor turns it into the set of row functions.
class EveryLevel : public dravik::test::EveryLevelTest {};

TEST_P(EveryLevel, VerticalRowsMatchTheReference) {
  const Rows rows = RowsFor(GetParam());
  std::mt19937 random(kSeed);
  for (int length : kLengths) {
    for (int fy : {0, 1, 64, 127, 128}) {
      const std::string at =
          Context(GetParam(), "length " + std::to_string(length) + ", fy " + std::to_string(fy));
      // Allocated anew for each length instead of cut from one long buffer: a row that loads 16
      // bytes for a length of 5 then reads outside the allocation.
      const std::vector<uint8_t> top = RandomBytes(static_cast<size_t>(length), random);
      const std::vector<uint8_t> bottom = RandomBytes(static_cast<size_t>(length), random);
      // Both placements are needed: flush with the end, a write too far leaves the allocation,
      // while the other placement leaves room behind the row for guard bytes that OutsideUnchanged
      // can compare.
      for (bool flush : {false, true}) {
        // The two images are filled from different seeds, so an element that neither row writes
        // shows up as a difference instead of passing as equal.
        GuardedImage expected = Guarded<int16_t>(static_cast<size_t>(length), flush, 1);
        GuardedImage actual = Guarded<int16_t>(static_cast<size_t>(length), flush, 2);
        VerticalRowC(top.data(), bottom.data(), length, fy, As<int16_t>(expected));
        rows.vertical(top.data(), bottom.data(), length, fy, As<int16_t>(actual));
        ASSERT_TRUE(SameRegion("vertical", 2, expected, actual, at));
        ASSERT_TRUE(OutsideUnchanged("vertical", actual, at));
      }
    }
  }
}

TEST_P(EveryLevel, HorizontalRowsMatchTheReference) {
  const Rows rows = RowsFor(GetParam());
  std::mt19937 random(kSeed + 1);
  for (int length : kLengths) {
    for (int span : {1, 2, 5, 64, 3000}) {
      const std::string at =
          Context(GetParam(), "length " + std::to_string(length) + ", span " + std::to_string(span));
      // span pixels and the one past them, of values a vertical row gives.
      std::vector<int16_t> temp((static_cast<size_t>(span) + 1) * kLevelPixelBytes);
      // The modulus is one more than the largest value, so 255 * kWeightOne itself is drawn too.
      for (int16_t& v : temp) v = static_cast<int16_t>(random() % (255 * kWeightOne + 1));
      std::vector<int32_t> column(static_cast<size_t>(length));
      std::vector<uint32_t> weight(static_cast<size_t>(length));
      for (int i = 0; i < length; ++i) {
        // At most span - 1, so that the pixel to the right of it still lies in temp. With a span
        // of 1 each column is 0 and its right neighbour is the extra pixel.
        column[static_cast<size_t>(i)] = static_cast<int32_t>(random() % static_cast<uint32_t>(span));
        // Pixels 0, 5, 10 and so on get a weight of exactly 0; the others are drawn from 0 to
        // kWeightOne, both ends included.
        const uint32_t w = i % 5 == 0 ? 0 : random() % (kWeightOne + 1);
        // Packs two weights in one word, w in the upper 16 bits and the remainder in the lower, so
        // they add up to kWeightOne. A w of 5 gives 5 above and kWeightOne - 5 below; a w of 0
        // leaves just kWeightOne.
        weight[static_cast<size_t>(i)] = (kWeightOne - w) | (w << 16);
      }
      // Columns and weights are counted in pixels but the output in bytes, three to a pixel: a
      // length of 5 writes 15 bytes.
      const size_t bytes = 3 * static_cast<size_t>(length);
      for (bool flush : {false, true}) {
        GuardedImage expected = Guarded<uint8_t>(bytes, flush, 1);
        GuardedImage actual = Guarded<uint8_t>(bytes, flush, 2);
        HorizontalRowC(temp.data(), column.data(), weight.data(), length, expected.data());
        rows.horizontal(temp.data(), column.data(), weight.data(), length, actual.data());
        ASSERT_TRUE(SameRegion("horizontal", 3, expected, actual, at));
        ASSERT_TRUE(OutsideUnchanged("horizontal", actual, at));
      }
    }
  }
}

TEST_P(EveryLevel, BlendRowsMatchTheReferenceAlsoInPlace) {
  const Rows rows = RowsFor(GetParam());
  std::mt19937 random(kSeed + 2);
  for (int length : kLengths) {
    // 256 does not fit in eight bits, so a row that narrowed w to a byte would treat it like 0.
    for (int w : {0, 1, 77, 128, 255, 256}) {
      const std::string at =
          Context(GetParam(), "length " + std::to_string(length) + ", w " + std::to_string(w));
      // Length counts single bytes here, not pixels, so rows that end inside a pixel are covered
      // too.
      const size_t count = static_cast<size_t>(length);
      const std::vector<uint8_t> a = RandomBytes(count, random);
      const std::vector<uint8_t> b = RandomBytes(count, random);
      for (bool flush : {false, true}) {
        GuardedImage expected = Guarded<uint8_t>(count, flush, 1);
        GuardedImage actual = Guarded<uint8_t>(count, flush, 2);
        BlendRowC(a.data(), b.data(), count, w, expected.data());
        rows.blend(a.data(), b.data(), count, w, actual.data());
        ASSERT_TRUE(SameRegion("blend", 1, expected, actual, at));
        ASSERT_TRUE(OutsideUnchanged("blend", actual, at));
      }
      // Here the destination is also the first source. A vector row that stored a block before
      // loading all it needs from it, or went back over bytes already blended to finish the tail,
      // would differ.
      GuardedImage inPlace = Guarded<uint8_t>(count, true, 3);
      std::copy(a.begin(), a.end(), inPlace.data());
      std::vector<uint8_t> expected(count);
      // Computed from the untouched a into a separate buffer, so the expected bytes do not rest on
      // the C row working in place.
      BlendRowC(a.data(), b.data(), count, w, expected.data());
      rows.blend(inPlace.data(), b.data(), count, w, inPlace.data());
      ASSERT_TRUE(SameRegion("blend in place", 1, expected, inPlace, at));
    }
  }
}

// Text coverage over pixels of every length, at every opacity, in place;
// coverage of 0 and 255 on a tenth of the pixels each.
TEST_P(EveryLevel, CoverRowsMatchTheReference) {
  const Rows rows = RowsFor(GetParam());
  std::mt19937 random(kSeed + 4);
  // The three channels differ within each colour, so a row that swaps or shifts channels cannot
  // match.
  const uint8_t colours[2][3] = {{255, 128, 0}, {17, 230, 91}};
  for (int length : kLengths) {
    std::vector<uint8_t> coverage = RandomBytes(static_cast<size_t>(length), random);
    for (uint8_t& c : coverage) {
      // One draw decides both cases: 0 clears the coverage, 1 makes it full, and 2 to 9 keep the
      // random byte.
      const int pick = static_cast<int>(random() % 10);
      if (pick == 0) c = 0;
      if (pick == 1) c = 255;
    }
    const size_t count = 3 * static_cast<size_t>(length);
    const std::vector<uint8_t> pixels = RandomBytes(count, random);
    for (const auto& colour : colours) {
      for (int opacity : {0, 1, 128, 254, 255}) {
        const std::string at =
            Context(GetParam(), "length " + std::to_string(length) + ", opacity " + std::to_string(opacity));
        for (bool flush : {false, true}) {
          GuardedImage expected = Guarded<uint8_t>(count, flush, 1);
          GuardedImage actual = Guarded<uint8_t>(count, flush, 2);
          // The destination is an input as well, so both images must start from the same pixels;
          // the different seeds then matter only for the guard bytes around them.
          std::copy(pixels.begin(), pixels.end(), expected.data());
          std::copy(pixels.begin(), pixels.end(), actual.data());
          CoverRowC(expected.data(), coverage.data(), length, colour, opacity);
          rows.cover(actual.data(), coverage.data(), length, colour, opacity);
          ASSERT_TRUE(SameRegion("cover", 3, expected, actual, at));
          ASSERT_TRUE(OutsideUnchanged("cover", actual, at));
        }
      }
    }
  }
}

// Maps of one row of each length, hard and soft, geometric and random, at
// positions before, inside and past the ramps; sources end at their
// allocation's last byte, and the blend also runs in place.
TEST_P(EveryLevel, MaskedBlendRowsMatchTheReferenceAlsoInPlace) {
  const Rows rows = RowsFor(GetParam());
  std::mt19937 random(kSeed + 3);
  for (int length : kLengths) {
    for (MaskShape shape : {MaskShape::kDissolve, MaskShape::kWipeRight, MaskShape::kClock}) {
      for (double softness : {0.0, 0.02, 0.5}) {
        // A frame one pixel high makes the map a single row, so its thresholds and blocks can go
        // straight to the row functions.
        const ThresholdMap map = ShapeMap(shape, {length, 1, 1.0}, softness, 9);
        const size_t count = 3 * static_cast<size_t>(length);
        const std::vector<uint8_t> a = RandomBytes(count, random);
        const std::vector<uint8_t> b = RandomBytes(count, random);
        // Steps out of 16, so 0 and 16 are the two ends of the transition and the rest fall
        // between them.
        for (int k : {0, 1, 5, 8, 11, 16}) {
          const int position = map.Position(k, 16);
          const std::string at =
              Context(GetParam(), "length " + std::to_string(length) + ", shape " +
                                      std::to_string(static_cast<int>(shape)) + ", softness " +
                                      std::to_string(softness) + ", step " + std::to_string(k));
          for (bool flush : {false, true}) {
            GuardedImage expected = Guarded<uint8_t>(count, flush, 1);
            GuardedImage actual = Guarded<uint8_t>(count, flush, 2);
            // The thresholds, the blocks, the position and the smooth flag must all come from the
            // same map, as the position is worked out by that map.
            MaskedBlendRowC(a.data(), b.data(), map.t.data(), map.blocks.data(), length, position, map.smooth,
                            expected.data());
            rows.maskedBlend(a.data(), b.data(), map.t.data(), map.blocks.data(), length, position,
                             map.smooth, actual.data());
            ASSERT_TRUE(SameRegion("masked blend", 3, expected, actual, at));
            ASSERT_TRUE(OutsideUnchanged("masked blend", actual, at));
          }
          std::vector<uint8_t> expected(count);
          MaskedBlendRowC(a.data(), b.data(), map.t.data(), map.blocks.data(), length, position, map.smooth,
                          expected.data());
          // The second source is overwritten here, unlike in the plain blend test, where it is the
          // first.
          std::vector<uint8_t> inPlace = b;
          rows.maskedBlend(a.data(), inPlace.data(), map.t.data(), map.blocks.data(), length, position,
                           map.smooth, inPlace.data());
          ASSERT_EQ(inPlace, expected) << at;
        }
      }
    }
  }
}

// One case for the whole-frame test. The window is given in picture coordinates and may reach
// outside: {0, 0, 97, 61} takes in the whole of a 97 x 61 picture.
struct FrameCase {
  int pictureWidth, pictureHeight;
  FrameGeometry frame;
  Window window;
};

// Zooms in and out, windows partly outside, strong shrinks from the halvings
// and fades between two of them, frames one pixel wide or high, non-square
// frame pixels.
const FrameCase kFrames[] = {
    {97, 61, {720, 576, 1.0}, {10.25, 3.5, 50.5, 40.4}},
    {97, 61, {64, 48, 1.0}, {-20.3, -7.1, 140.2, 105.15}},
    {97, 61, {33, 17, 1.0}, {0, 0, 97, 61}},
    {97, 61, {1, 1, 1.0}, {40, 30, 2, 2}},
    {97, 61, {1, 40, 1.0}, {3.3, -5, 0.7, 70}},
    {97, 61, {61, 1, 1.0}, {-1, 30.2, 99, 0.3}},
    {1, 1, {17, 9, 1.0}, {-0.4, -0.2, 1.8, 1.4}},
    {640, 480, {35, 29, 1.0}, {0.1, 0.2, 639.9, 479.1}},
    {640, 480, {130, 77, 16.0 / 15.0}, {50.7, 20.1, 400.3, 222.2}},
    {3, 1000, {100, 100, 1.0}, {-500, 0, 1000, 1000}},
    {333, 250, {720, 576, 1.0}, {100.001, 80.999, 133.33, 99.99}},
    {640, 480, {100, 77, 1.0}, {10.5, 3.2, 140.3, 107.9}},
    {640, 480, {51, 38, 1.0}, {-30.5, 13.2, 290.3, 220.1}},
};

TEST_P(EveryLevel, WholeFramesMatchTheReferenceAtEveryThreadCount) {
  for (const FrameCase& c : kFrames) {
    const std::string picture = std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) +
                                " into " + std::to_string(c.frame.width) + "x" +
                                std::to_string(c.frame.height);
    // Prepared once per case and shared by the reference and the tested renderers, so a difference
    // must come from the rendering and not from the preparation.
    const PreparedPicture prepared = Prepare(NoisyImage(c.pictureWidth, c.pictureHeight, kSeed + 3).View());
    Renderer reference(1);
    // Replaces the renderer's rows before anything is drawn. One thread with the C rows is the
    // yardstick for all the combinations below.
    RendererTesting::UseRows(reference, RowsFor(CpuLevel::kC));
    GuardedImage expected(3 * c.frame.width, c.frame.height, 3 * c.frame.width, false, 1);
    ASSERT_TRUE(reference.RenderWindow(prepared, c.window, c.frame, 0x00ABCDEF,
                                       {expected.data(), c.frame.width, c.frame.height}));
    // Some frames have a single row, so 3 and 8 threads also cover the case of more threads than
    // rows to share out.
    for (int threads : {1, 3, 8}) {
      Renderer renderer(threads);
      RendererTesting::UseRows(renderer, RowsFor(GetParam()));
      // Both passes use the same renderer, so anything it wrongly carried over from the first call
      // would show in the second.
      for (bool flush : {false, true}) {
        const std::string at = Context(GetParam(), picture + ", " + std::to_string(threads) + " threads");
        GuardedImage actual(3 * c.frame.width, c.frame.height, 3 * c.frame.width, !flush, 2);
        ASSERT_TRUE(renderer.RenderWindow(prepared, c.window, c.frame, 0x00ABCDEF,
                                          {actual.data(), c.frame.width, c.frame.height}));
        ASSERT_TRUE(SameRegion("frame", 3, expected, actual, at));
        ASSERT_TRUE(OutsideUnchanged("frame", actual, at));
      }
    }
  }
}

TEST_P(EveryLevel, WholeMaskedBlendsMatchTheReferenceAtEveryThreadCount) {
  // A width of 722 leaves two pixels after steps of 4 or 8, and its 2166 bytes are no multiple of
  // 16, so the end of each row needs the tail handling.
  const FrameGeometry frame{722, 576, 1.0};
  const Image a = NoisyImage(frame.width, frame.height, kSeed + 4);
  const Image b = NoisyImage(frame.width, frame.height, kSeed + 5);
  // Built for the same geometry as both images and used by all the renderers, so thresholds line
  // up with pixels row by row.
  const ThresholdMap map = ShapeMap(MaskShape::kCircleOpen, frame, 0.02, 0);
  Renderer reference(1);
  RendererTesting::UseRows(reference, RowsFor(CpuLevel::kC));
  // Steps well inside the 16, where the blend has to mix both pictures; the reference is drawn
  // once per step and compared with three thread counts.
  for (int k : {3, 8, 13}) {
    Image expected(frame.width, frame.height);
    ASSERT_TRUE(reference.MaskedBlend(a.View(), b.View(), map, k, 16, expected.AsCanvas()));
    for (int threads : {1, 3, 8}) {
      Renderer renderer(threads);
      RendererTesting::UseRows(renderer, RowsFor(GetParam()));
      GuardedImage actual(3 * frame.width, frame.height, 3 * frame.width, true, 2);
      ASSERT_TRUE(
          renderer.MaskedBlend(a.View(), b.View(), map, k, 16, {actual.data(), frame.width, frame.height}));
      const std::string at =
          Context(GetParam(), "step " + std::to_string(k) + ", " + std::to_string(threads) + " threads");
      // The expected side is a plain image without guard bytes, so its pixel bytes are passed
      // directly; only the tested side is checked for writes outside.
      ASSERT_TRUE(SameRegion("masked frame", 3, expected.bgr, actual, at));
      ASSERT_TRUE(OutsideUnchanged("masked frame", actual, at));
    }
  }
}

// Supplies the levels as parameters. Without an instantiation GoogleTest has no values for the
// TEST_P bodies above and would run none of them.
DRAVIK_INSTANTIATE_EVERY_LEVEL(Render, EveryLevel);

}  // namespace
}  // namespace dravik::show::render
