// Refused arguments of set, copy, mirror, swap and convert: each call returns
// its negative status and touches no byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "operations.h"
#include "support/guarded_image.h"

namespace tessaline {
namespace {

using dravik::test::GuardedImage;

// Runs a table of calls that must be refused, each as a test of its own. An entry pairs the
// expected status with a lambda that makes one call on the Buffers it is given. The test builds
// new Buffers for each entry, runs the lambda, compares the status and then checks that none of
// the five images changed. The small helpers supply valid arguments, so that an entry spells out
// little more than the one it spoils.
constexpr int kWidth = 8, kHeight = 6, kStep = 3 * kWidth;
constexpr TessalineSize kRoi = {kWidth, kHeight};

// Buffers for an 8 x 6 region that refused calls point into.
struct Buffers {
  // Rows are 24 bytes with no gap, so kStep is the smallest step that fits and kStep - 1 is
  // already too short.
  GuardedImage a{kStep, kHeight, kStep, true, 1};
  GuardedImage b{kStep, kHeight, kStep, true, 2};
  GuardedImage y{kWidth, kHeight, kWidth, true, 3};
  // Chroma is halved both ways: 4 x 3 samples for the 8 x 6 picture.
  GuardedImage u{kWidth / 2, kHeight / 2, kWidth / 2, true, 4};
  GuardedImage v{kWidth / 2, kHeight / 2, kWidth / 2, true, 5};

  // Looks at all five images, whichever the call was given, so a write through the wrong pointer
  // shows as well.
  bool Unchanged() const {
    return a.Unchanged() && b.Unchanged() && y.Unchanged() && u.Unchanged() && v.Unchanged();
  }
};

// The table is built on the first call and kept, so the returned reference stays good for the
// entries that follow.
const Kernels& Best() {
  static const Kernels kernels = KernelsFor(simd::DetectedCpuLevel());
  return kernels;
}

const uint8_t kValue[3] = {1, 2, 3};
const int kRedBlue[3] = {2, 1, 0};

// Fixes the kernels and the colour, leaving the three arguments that the set entries spoil.
int SetInto(uint8_t* dst, int step, TessalineSize roi) {
  return Set(Best(), kValue, dst, step, roi);
}

// Y and Cr always come from m; cb is passed separately so that an entry can make that one plane
// null while the other two stay valid.
int ConvertWith(Buffers& m, const uint8_t* src, int srcStep, uint8_t* cb, const int steps[3],
                TessalineSize roi) {
  uint8_t* const starts[3] = {m.y.data(), cb, m.v.data()};
  return RgbToYCbCr420(Best(), src, srcStep, starts, steps, roi);
}

// The exact row lengths of the planes, 8, 4 and 4, so one less in any of them is a short step.
const int kPlaneSteps[3] = {kWidth, kWidth / 2, kWidth / 2};

struct Refusal {
  const char* name;
  int status;
  // Takes the Buffers as an argument because the table outlives any one test, while the images are
  // made anew for each.
  std::function<int(Buffers&)> call;
};

// Near the top of the address space: no 8 x 6 region starting there fits.
uint8_t* const kTop = reinterpret_cast<uint8_t*>(UINTPTR_MAX - 64);

// Each entry breaks one rule and keeps the other arguments valid, so its status can be traced to
// that rule. For kTop, an 8 x 6 region needs 144 bytes where about 64 remain, so its end address
// would wrap round; that counts as a bad size.
const Refusal kRefusals[] = {
    {"set_null_value", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return Set(Best(), nullptr, m.a.data(), kStep, kRoi); }},
    {"set_null_destination", TESSALINE_NULL_POINTER, [](Buffers&) { return SetInto(nullptr, kStep, kRoi); }},
    {"set_zero_width", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       return SetInto(m.a.data(), kStep, {0, kHeight});
     }},
    {"set_negative_height", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       return SetInto(m.a.data(), kStep, {kWidth, -1});
     }},
    {"set_short_step", TESSALINE_BAD_STEP, [](Buffers& m) { return SetInto(m.a.data(), kStep - 1, kRoi); }},
    {"set_negative_step", TESSALINE_BAD_STEP, [](Buffers& m) { return SetInto(m.a.data(), -kStep, kRoi); }},
    {"set_past_the_address_space", TESSALINE_BAD_SIZE, [](Buffers&) { return SetInto(kTop, kStep, kRoi); }},
    {"copy_null_source", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return Copy(nullptr, kStep, m.b.data(), kStep, kRoi); }},
    {"copy_null_destination", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return Copy(m.a.data(), kStep, nullptr, kStep, kRoi); }},
    {"copy_zero_height", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       return Copy(m.a.data(), kStep, m.b.data(), kStep, {kWidth, 0});
     }},
    {"copy_short_source_step", TESSALINE_BAD_STEP,
     [](Buffers& m) { return Copy(m.a.data(), kStep - 3, m.b.data(), kStep, kRoi); }},
    {"copy_short_destination_step", TESSALINE_BAD_STEP,
     [](Buffers& m) { return Copy(m.a.data(), kStep, m.b.data(), 1, kRoi); }},
    {"copy_overlapping", TESSALINE_OVERLAP,
     [](Buffers& m) {
       // Seven pixels wide, so the shifted destination covers bytes 3 to 23 of a 24-byte row and
       // stays inside the image. Overlap is then the one thing wrong.
       return Copy(m.a.data(), kStep, m.a.data() + 3, kStep, {kWidth - 1, kHeight});
     }},
    {"mirror_null_source", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return Mirror(Best(), nullptr, kStep, m.b.data(), kStep, kRoi, 0); }},
    {"mirror_negative_width", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       // Three times -8 is -24, which a step of 24 easily exceeds, so comparing the step with the
       // row length would not catch this width.
       return Mirror(Best(), m.a.data(), kStep, m.b.data(), kStep, {-8, kHeight}, 0);
     }},
    {"mirror_short_destination_step", TESSALINE_BAD_STEP,
     [](Buffers& m) { return Mirror(Best(), m.a.data(), kStep, m.b.data(), kStep - 1, kRoi, 1); }},
    {"mirror_axis_3", TESSALINE_BAD_AXIS,
     [](Buffers& m) { return Mirror(Best(), m.a.data(), kStep, m.b.data(), kStep, kRoi, 3); }},
    {"mirror_axis_minus_1", TESSALINE_BAD_AXIS,
     [](Buffers& m) { return Mirror(Best(), m.a.data(), kStep, m.b.data(), kStep, kRoi, -1); }},
    {"mirror_in_place", TESSALINE_OVERLAP,
     [](Buffers& m) { return Mirror(Best(), m.a.data(), kStep, m.a.data(), kStep, kRoi, 2); }},
    {"mirror_overlapping_rows", TESSALINE_OVERLAP,
     [](Buffers& m) {
       // Source rows 0 and 1 and destination rows 1 and 2 have row 1 in common: a partial overlap,
       // unlike the in-place entry above.
       return Mirror(Best(), m.a.data(), kStep, m.a.data() + kStep, kStep, {kWidth, 2}, 0);
     }},
    {"swap_null_order", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return SwapChannels(Best(), m.a.data(), kStep, kRoi, nullptr); }},
    {"swap_null_buffer", TESSALINE_NULL_POINTER,
     [](Buffers&) { return SwapChannels(Best(), nullptr, kStep, kRoi, kRedBlue); }},
    {"swap_zero_height", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       return SwapChannels(Best(), m.a.data(), kStep, {kWidth, 0}, kRedBlue);
     }},
    {"swap_short_step", TESSALINE_BAD_STEP,
     [](Buffers& m) { return SwapChannels(Best(), m.a.data(), 0, kRoi, kRedBlue); }},
    {"swap_index_3", TESSALINE_BAD_ORDER,
     [](Buffers& m) {
       // The bad index, one past the pixel's last byte, stands in the middle, so checking just the
       // first entry would miss it.
       const int order[3] = {2, 3, 0};
       return SwapChannels(Best(), m.a.data(), kStep, kRoi, order);
     }},
    {"swap_index_minus_1", TESSALINE_BAD_ORDER,
     [](Buffers& m) {
       // Here the bad index comes last and is negative, which covers the other end of both the
       // array and the range 0 to 2.
       const int order[3] = {2, 1, -1};
       return SwapChannels(Best(), m.a.data(), kStep, kRoi, order);
     }},
    {"convert_null_source", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return ConvertWith(m, nullptr, kStep, m.u.data(), kPlaneSteps, kRoi); }},
    {"convert_null_planes", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return RgbToYCbCr420(Best(), m.a.data(), kStep, nullptr, kPlaneSteps, kRoi); }},
    {"convert_null_steps", TESSALINE_NULL_POINTER,
     [](Buffers& m) {
       uint8_t* const starts[3] = {m.y.data(), m.u.data(), m.v.data()};
       return RgbToYCbCr420(Best(), m.a.data(), kStep, starts, nullptr, kRoi);
     }},
    {"convert_null_cb_plane", TESSALINE_NULL_POINTER,
     [](Buffers& m) { return ConvertWith(m, m.a.data(), kStep, nullptr, kPlaneSteps, kRoi); }},
    {"convert_zero_width", TESSALINE_BAD_SIZE,
     [](Buffers& m) {
       return ConvertWith(m, m.a.data(), kStep, m.u.data(), kPlaneSteps, {0, kHeight});
     }},
    {"convert_short_source_step", TESSALINE_BAD_STEP,
     [](Buffers& m) { return ConvertWith(m, m.a.data(), kStep - 1, m.u.data(), kPlaneSteps, kRoi); }},
    {"convert_short_y_step", TESSALINE_BAD_STEP,
     [](Buffers& m) {
       // One byte short for Y alone; both chroma steps still fit.
       const int steps[3] = {kWidth - 1, kWidth / 2, kWidth / 2};
       return ConvertWith(m, m.a.data(), kStep, m.u.data(), steps, kRoi);
     }},
    {"convert_short_cr_step", TESSALINE_BAD_STEP,
     [](Buffers& m) {
       // Cb keeps a valid step, so the check has to reach the third plane.
       const int steps[3] = {kWidth, kWidth / 2, kWidth / 2 - 1};
       return ConvertWith(m, m.a.data(), kStep, m.u.data(), steps, kRoi);
     }},
    {"convert_odd_width_chroma_step", TESSALINE_BAD_STEP,
     [](Buffers& m) {
       // 7 pixels need 4 chroma samples a row.
       const int steps[3] = {kWidth, 3, 3};
       // The source step and the Y step still cover 7 pixels. The chroma step of 3 is what 7 / 2
       // gives when rounded down, while the planes need it rounded up.
       return ConvertWith(m, m.a.data(), kStep, m.u.data(), steps, {kWidth - 1, kHeight});
     }},
};

// GoogleTest finds this through the type's namespace and prints the name on a failure instead of
// the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) {
  *out << r.name;
}

class Refused : public testing::TestWithParam<Refusal> {};

// The images are new in each run, so a byte changed by one entry cannot be blamed on another.
TEST_P(Refused, ReturnsItsStatusAndTouchesNothing) {
  Buffers buffers;
  EXPECT_EQ(GetParam().call(buffers), GetParam().status);
  EXPECT_TRUE(buffers.Unchanged());
}

INSTANTIATE_TEST_SUITE_P(Arguments, Refused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                           // The name becomes part of the test's name, which GoogleTest wants
                           // unique and made of letters, digits and underscores; hence minus_1 and
                           // not -1.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessaline
