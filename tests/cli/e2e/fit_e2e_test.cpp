// Where pictures land in the frame, and in what colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};
const testpic::Rgb kBackground{0x10, 0x20, 0x30};

struct Probe {
  int x, y;
  bool picture;  // true: white; false: the background
};

TEST(FitE2E, LetterboxCenterStretchAndAspectPlaceThePicture) {
  const std::string wide = PlainBmp("wide.bmp", 320, 180, kWhite);  // 16:9
  const std::string small = PlainBmp("small.bmp", 100, 50, kWhite);
  // As wide as the frame and less tall, and the reverse.
  const std::string fullWidth = PlainBmp("full-width.bmp", 720, 100, kWhite);
  const std::string fullHeight = PlainBmp("full-height.bmp", 100, 576, kWhite);
  struct Case {
    std::vector<std::string> options;
    std::string picture;
    std::vector<Probe> probes;  // in a 720 x 576 frame
  };
  const Case cases[] = {
      // 720 x 405: bars of 85 and 86 rows.
      {{}, wide, {{360, 40, false}, {360, 83, false}, {360, 90, true}, {360, 488, true}, {360, 570, false}}},
      // A 4:3 screen shows frame pixels wider than tall (59:54): 720 x 443.
      {{"--aspect", "4:3"}, wide, {{360, 40, false}, {360, 78, true}, {360, 500, true}, {360, 510, false}}},
      // A 16:9 screen (118:81): 703 x 576, between narrow bars.
      {{"--aspect", "16:9"}, wide, {{360, 1, true}, {12, 574, true}, {3, 288, false}, {716, 288, false}}},
      // Small pictures grow to 720 x 360, or stay as they are when centred.
      {{}, small, {{2, 288, true}, {717, 288, true}, {360, 100, false}}},
      {{"--fit", "center"}, small, {{360, 288, true}, {300, 288, false}, {360, 255, false}}},
      // Centred on a 16:9 screen: 70 x 50 frame pixels show 100 x 50.
      {{"--fit", "center", "--aspect", "16:9"},
       small,
       {{360, 288, true}, {318, 288, false}, {402, 288, false}}},
      {{"--fit", "stretch"}, small, {{1, 1, true}, {718, 574, true}}},
      {{"--fit", "stretch"}, fullWidth, {{1, 1, true}, {360, 288, true}, {718, 574, true}}},
      {{"--fit", "stretch"}, fullHeight, {{1, 1, true}, {360, 288, true}, {718, 574, true}}},
  };
  for (const Case& c : cases) {
    const std::string out = TempPath("fit.y4m");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--pal", "-d", "0.04", "--background", "#102030", "-o", out, c.picture});
    const Finished finished = RunProgram(args);
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const Stream stream = FramedFile(out);
    ASSERT_EQ(stream.Frames(), 1u);
    for (const Probe& probe : c.probes) {
      const YCbCr want = YcbcrOf(probe.picture ? kWhite : kBackground);
      const YCbCr got = stream.At(0, probe.x, probe.y);
      EXPECT_TRUE(Near(got, want)) << c.picture << " " << (c.options.empty() ? "" : c.options[0]) << " at "
                                   << probe.x << "," << probe.y << ": " << got.y << " " << got.cb << " "
                                   << got.cr;
    }
  }
}

// 1-px black and white columns reduced 2.5 x: even grey both in a still show
// and in the first frame of a show that fades (a moving picture's renderer).
TEST(FitE2E, FineDetailReducesToEvenGreyWithAndWithoutAFade) {
  const std::string columns = Saved("columns.bmp", testpic::BmpFile(1800, 1200, 24, false, [](int x, int) {
                                      return x % 2 ? kWhite : testpic::Rgb{0, 0, 0};
                                    }));
  std::vector<uint8_t> luma[2];
  const std::vector<std::string> extra[2] = {{}, {"--fade-out", "0.1"}};
  for (int i = 0; i < 2; ++i) {
    const std::string out = TempPath("columns.y4m");
    std::vector<std::string> args = extra[i];
    args.insert(args.end(), {"--pal", "-d", "0.2", "-o", out, columns});
    const Finished finished = RunProgram(args);
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const Stream stream = FramedFile(out);
    ASSERT_GE(stream.Frames(), 1u);
    // The picture is 720 x 480, between bars of 48 rows; its first and last
    // columns take in the edge pixels' colour, rightly.
    for (int y = 48; y < 528; ++y)
      for (int x = 8; x < 712; ++x) luma[i].push_back(static_cast<uint8_t>(stream.At(0, x, y).y));
  }
  const auto [low, high] = std::minmax_element(luma[0].begin(), luma[0].end());
  EXPECT_LE(*high - *low, 2) << "still: " << int{*low} << ".." << int{*high};
  int apart = 0;
  for (size_t i = 0; i < luma[0].size(); ++i) apart = std::max(apart, std::abs(luma[0][i] - luma[1][i]));
  EXPECT_LE(apart, 1);
}

}  // namespace
}  // namespace e2e
