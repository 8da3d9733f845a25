// The stream as ffprobe, ffmpeg and mpeg2enc see it (skipped without them).
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program.h"
#include "tools.h"

namespace e2e {
namespace {

const testpic::Rgb kWhite{255, 255, 255};

TEST(ToolsE2E, FfprobeReadsFrameCountSizeRateAndScan) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  struct Case {
    std::vector<std::string> options;
    // Only the fields a case names are compared, so each case lists just what its options should
    // decide.
    std::map<std::string, std::string> fields;
  };
  const Case cases[] = {
      {{"--pal"},
       {{"width", "720"},
        {"height", "576"},
        {"r_frame_rate", "25/1"},
        {"nb_read_frames", "50"},
        {"field_order", "progressive"},
        {"pix_fmt", "yuv420p"}}},
      {{"--ntsc", "--interlaced", "bff"},
       {{"width", "720"},
        {"height", "480"},
        {"r_frame_rate", "30000/1001"},
        {"nb_read_frames", "60"},
        {"field_order", "bb"}}},
      {{"--fps", "24", "--size", "640x360"},
       {{"width", "640"}, {"height", "360"}, {"r_frame_rate", "24/1"}, {"nb_read_frames", "48"}}},
      {{"--fps", "24000/1001", "--aspect", "16:9"},
       {{"r_frame_rate", "24000/1001"}, {"sample_aspect_ratio", "40:33"}, {"nb_read_frames", "48"}}},
      {{"--fps", "50", "--interlaced", "tff", "--size", "1280x720"},
       {{"r_frame_rate", "50/1"}, {"nb_read_frames", "100"}, {"field_order", "tt"}}},
      {{"--fps", "24", "--interlaced", "bff"}, {{"r_frame_rate", "24/1"}, {"field_order", "bb"}}},
  };
  for (const Case& c : cases) {
    const std::string out = TempPath("probe.y4m");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-d", "2", "-o", out, picture});
    const Finished finished = RunProgram(args);
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const auto fields = ProbeStream(out);
    // at() throws when ffprobe did not report a field, so a missing field fails the test too.
    for (const auto& [key, value] : c.fields) EXPECT_EQ(fields.at(key), value) << key;
  }
}

TEST(ToolsE2E, FfmpegSeesTheLetterboxBarsInTheBackgroundColour) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string picture = PlainBmp("wide.bmp", 320, 180, kWhite);
  const std::string out = TempPath("bars.y4m");
  // At 25 frames per second 0.04 s is exactly one frame, so the raw column read below is 576
  // pixels of 3 bytes, 1728 in all.
  const Finished finished =
      RunProgram({"--pal", "-d", "0.04", "--background", "#c02040", "-o", out, picture});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  // One column of the frame as RGB, top to bottom.
  const std::string column = Shell("ffmpeg -v error -i '" + out +
                                   "' -vf format=rgb24,crop=1:576:360:0 -f rawvideo -pix_fmt rgb24 -");
  ASSERT_EQ(column.size(), 576u * 3);
  auto rgb = [&](int y) {
    // Through plain char, which may be signed, 0xC0 would come out negative.
    const auto* p = reinterpret_cast<const unsigned char*>(&column[y * 3]);
    return testpic::Rgb{p[0], p[1], p[2]};
  };
  // The colour has gone to YCbCr and back, which rounds, so a few levels of difference are
  // allowed.
  auto closeTo = [](testpic::Rgb a, testpic::Rgb b) {
    return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
  };
  // With square pixels a 320x180 picture 720 wide is 405 lines high, which leaves 171 lines for
  // two bars, with edges near 85.5 and 490.5. Rows 84 and 492 lie just in the bars, 88 and 488
  // just in the picture; the rows at the edges themselves, where scaling may blend, are not looked
  // at.
  for (int y : {0, 40, 84, 492, 575}) EXPECT_TRUE(closeTo(rgb(y), {0xC0, 0x20, 0x40})) << y;
  for (int y : {88, 288, 488}) EXPECT_TRUE(closeTo(rgb(y), kWhite)) << y;
}

// mpeg2enc takes the film rates as they are and picks the aspect code from
// the header, with no -a.
TEST(ToolsE2E, Mpeg2encTakesFilmRatesAndTheAspectFromTheStream) {
  if (!HaveTool("mpeg2enc")) GTEST_SKIP() << "mpeg2enc (mjpegtools) is not installed";
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  struct Case {
    const char* options;
    const char* encoder;  // 60 frames a second is beyond the DVD level
    int rateCode;         // 1: 24000/1001, 3: 25, 4: 30000/1001, 7: 60000/1001
    int aspectCode;       // 2: 4:3, 3: 16:9
  };
  // The decimal 23.976 must give the same rate code as the exact fraction 24000/1001.
  const Case cases[] = {
      {"--fps 24000/1001 --aspect 16:9", "-f 8", 1, 3},
      {"--fps 23.976 --aspect 4:3", "-f 8", 1, 2},
      {"--fps 60000/1001 --aspect 16:9", "-f 8 --no-constraints", 7, 3},
      {"--pal --aspect 16:9", "-f 8", 3, 3},
      {"--ntsc --aspect 4:3", "-f 8", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string video = TempPath("dvd.m2v");
    // With no -o the stream goes to standard output and so into the pipe. DRAVIK_PROGRAM must be a
    // string literal, since it is joined to its neighbours at compile time.
    Shell("'" DRAVIK_PROGRAM "' " + std::string(c.options) + " -q -d 0.2 '" + picture + "' | mpeg2enc -v 0 " +
          c.encoder + " -o '" + video + "' 2>&1");
    const std::vector<unsigned char> bytes = testpic::ReadFile(video);
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<unsigned char> sequenceHeader = {0x00, 0x00, 0x01, 0xB3};
    ASSERT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), sequenceHeader);
    // After the 4-byte start code come 12 bits of width and 12 of height, bytes 4 to 6. Byte 7
    // then holds the aspect code in its high half and the rate code in its low half: 24000/1001 at
    // 16:9 is 0x31.
    EXPECT_EQ(bytes[7] >> 4, c.aspectCode);
    EXPECT_EQ(bytes[7] & 0x0F, c.rateCode);
  }
}

}  // namespace
}  // namespace e2e
