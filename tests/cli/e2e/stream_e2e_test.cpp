// The stream the program writes: header, frame count, framing.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "program.h"

namespace e2e {
namespace {

// Runs the program on small white bitmaps made for the purpose and checks what comes out, either
// in a file named with -o or on captured standard output. Each test builds an argument list,
// requires exit status 0, then reads the output back. Stream output is parsed into header and
// frames, and expected frame counts follow from total seconds times frame rate. Help and version
// output is compared as text.
const testpic::Rgb kWhite{255, 255, 255};

TEST(StreamE2E, RateScanAndSizeOptionsChooseTheHeaderAndFrameCount) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  struct Case {
    std::vector<std::string> options;
    std::string header;
    size_t frames;  // for two pictures of 1.5 s
  };
  // Headers are compared as exact text, so F25000:1000 and F25:1 are not interchangeable although
  // both mean 25. The first five rows, at 25 or 29.97 without --aspect, expect A0:0 and no chroma
  // tag; the rows after them end in C420jpeg. In the last row the sample aspect is computed from
  // the size: 4/3 x 576/480 = 8/5.
  const Case cases[] = {
      {{"--pal"}, "YUV4MPEG2 W720 H576 F25000:1000 Ip A0:0", 75},
      {{}, "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0", 90},  // round(3 x 29.97)
      {{"--fps", "29.97"}, "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0", 90},
      {{"--ntsc", "--interlaced", "bff"}, "YUV4MPEG2 W720 H480 F30000:1001 Ib A0:0", 90},
      {{"--pal", "--interlaced", "tff", "--size", "352x288"}, "YUV4MPEG2 W352 H288 F25000:1000 It A0:0", 75},
      // Every other rate exactly, with the chroma siting of the conversion.
      {{"--fps", "24", "--size", "1280x720"}, "YUV4MPEG2 W1280 H720 F24:1 Ip A0:0 C420jpeg", 72},
      {{"--fps", "12.5", "--size", "318x240"},
       "YUV4MPEG2 W320 H240 F25:2 Ip A0:0 C420jpeg",
       38},  // 37.5 rounds up
      {{"--fps", "23.976"}, "YUV4MPEG2 W720 H480 F24000:1001 Ip A0:0 C420jpeg", 72},
      {{"--fps", "60000/1001"}, "YUV4MPEG2 W720 H480 F60000:1001 Ip A0:0 C420jpeg", 180},
      // Interlaced at any rate, as the option says.
      {{"--fps", "24", "--interlaced", "tff"}, "YUV4MPEG2 W720 H480 F24:1 It A0:0 C420jpeg", 72},
      {{"--fps", "50", "--interlaced", "bff", "--size", "1920x1080"},
       "YUV4MPEG2 W1920 H1080 F50:1 Ib A0:0 C420jpeg",
       150},
      {{"--fps", "60000/1001", "--interlaced", "tff", "--aspect", "4:3"},
       "YUV4MPEG2 W720 H480 F60000:1001 It A10:11 C420jpeg",
       180},
      // With --aspect, the sample aspect, DVD's for DVD frames.
      {{"--ntsc", "--aspect", "4:3"}, "YUV4MPEG2 W720 H480 F30000:1001 Ip A10:11 C420jpeg", 90},
      {{"--ntsc", "--aspect", "16:9", "--interlaced", "tff"},
       "YUV4MPEG2 W720 H480 F30000:1001 It A40:33 C420jpeg",
       90},
      {{"--pal", "--aspect", "4:3"}, "YUV4MPEG2 W720 H576 F25:1 Ip A59:54 C420jpeg", 75},
      {{"--pal", "--aspect", "16:9"}, "YUV4MPEG2 W720 H576 F25:1 Ip A118:81 C420jpeg", 75},
      {{"--fps", "24", "--size", "1280x720", "--aspect", "16:9"},
       "YUV4MPEG2 W1280 H720 F24:1 Ip A1:1 C420jpeg",
       72},
      {{"--pal", "--size", "480x576", "--aspect", "4:3"}, "YUV4MPEG2 W480 H576 F25:1 Ip A8:5 C420jpeg", 75},
  };
  for (const Case& c : cases) {
    // The cases share one output name, so each stream has to be read before the next run.
    const std::string out = TempPath("rates.y4m");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-d", "1.5", "-o", out, picture, picture});
    const Finished finished = RunProgram(args);
    // A failed run ends the test here, as the checks below could otherwise read the file of an
    // earlier case.
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const Stream stream = FramedFile(out);
    EXPECT_EQ(stream.Header(), c.header);
    EXPECT_EQ(stream.Frames(), c.frames) << c.header;
    EXPECT_TRUE(stream.Whole());
  }
}

TEST(StreamE2E, DurationsComeFromPictureListAndDefault) {
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string list = TempPath("show.txt");
  // The names in the list must match the bitmap saved above. The first entry carries its own 2
  // seconds, the second none, so it falls back to -d.
  testpic::WriteFile(list, {'w',  'h', 'i', 't', 'e', '.', 'b', 'm', 'p', ' ', '2',
                            '\n', 'w', 'h', 'i', 't', 'e', '.', 'b', 'm', 'p', '\n'});
  const std::string out = TempPath("durations.y4m");
  // 0.2 s default, 1 s, then 2 s and 0.2 s from the list (relative to it).
  const Finished finished =
      RunProgram({"--pal", "-d", "0.2", "-o", out, picture, picture + "@1", "--list", list});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  // At 25 frames a second: 0.2 s gives 5, 1 s gives 25, 2 s gives 50, 85 in all.
  EXPECT_EQ(FramedFile(out).Frames(), 5u + 25u + 50u + 5u);
}

TEST(StreamE2E, StandardOutputTakesFramedAndRawStreamsByteForByte) {
  // Exact sizes: a text-mode standard output would turn each line feed into two bytes.
  const std::string picture = PlainBmp("white.bmp", 64, 48, kWhite);
  const std::string out = TempPath("stdout.y4m");
  // 4:2:0 frames hold a full luma plane and two chroma planes of a quarter the size: 3072 + 768 +
  // 768 = 4608 bytes.
  const size_t frame = 64 * 48 * 3 / 2;
  // The closing line feed is included because the length of this text counts towards the expected
  // size.
  const std::string header = "YUV4MPEG2 W64 H48 F25000:1000 Ip A0:0\n";
  for (bool raw : {false, true}) {
    std::vector<std::string> args = {"--pal", "--size", "64x48", "-d", "0.2", picture};
    if (raw) args.insert(args.begin(), "--raw");
    const Finished finished = RunProgram(args, StdoutTo::File(out));
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const std::vector<unsigned char> bytes = testpic::ReadFile(out);
    // 0.2 s at 25 frames a second is 5 frames, so a raw stream is 5 x 4608 = 23040 bytes; a framed
    // one adds the header and a marker per frame.
    EXPECT_EQ(bytes.size(), raw ? 5 * frame : header.size() + 5 * (kFrameMarkerBytes + frame))
        << "raw " << raw;
    // A raw stream has no header to tell its size, so the reader is given it.
    const Stream stream = raw ? Stream::Raw(bytes, 64, 48) : Stream::Framed(bytes);
    EXPECT_TRUE(stream.Whole());
    EXPECT_EQ(stream.Frames(), 5u);
    // Frames count from 0, so this looks into the last of the five.
    EXPECT_TRUE(Near(stream.At(4, 10, 10), YcbcrOf(kWhite)));
  }
}

TEST(StreamE2E, HelpAndVersion) {
  const std::string out = TempPath("help.txt");
  const Finished help = RunProgram({"--help"}, StdoutTo::File(out));
  EXPECT_EQ(help.status, 0) << help.errors;
  EXPECT_NE(ReadText(out).find("Usage: dravik"), std::string::npos);
  const Finished version = RunProgram({"--version"}, StdoutTo::File(out));
  EXPECT_EQ(version.status, 0) << version.errors;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check; the usage line above may stand anywhere.
  EXPECT_EQ(ReadText(out).rfind("dravik ", 0), 0u);
}

}  // namespace
}  // namespace e2e
