// Motion and transitions through the program: blends, fades, zooms, list
// lines, the same bytes in both builds, and memory that does not grow with
// the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "fixtures.h"
#include "program.h"

#ifndef _WIN32
#  include <fcntl.h>

#  include <sys/wait.h>
#  include <unistd.h>
#  include "support/encoded_pictures.h"
#endif

namespace e2e {
namespace {

const testpic::Rgb kRed{200, 30, 20};
const testpic::Rgb kBlue{20, 40, 220};
const testpic::Rgb kWhite{255, 255, 255};
const testpic::Rgb kBlack{0, 0, 0};
const testpic::Rgb kBackground{0x10, 0x20, 0x30};

Stream RunShow(std::vector<std::string> args) {
  const std::string out = TempPath("motion.y4m");
  args.insert(args.begin(), {"-q", "--pal", "-o", out});
  const Finished finished = RunProgram(args);
  EXPECT_EQ(finished.status, 0) << finished.errors;
  return FramedFile(out);
}

// White columns of row y in a frame (luma above the middle).
int WhiteWidth(const Stream& stream, size_t frame, int y) {
  int width = 0;
  for (int x = 0; x < stream.Width(); ++x) width += stream.At(frame, x, y).y > 126 ? 1 : 0;
  return width;
}

TEST(MotionE2E, CrossfadeBlendsEveryFrameAndKeepsTheShowsLength) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  // 10 frames each; 10 steps centred on frame 10: blends at frames 6 to 14.
  const Stream stream = RunShow({"--size", "96x64", "--crossfade", "0.4", red + "@0.4", blue + "@0.4"});
  ASSERT_EQ(stream.Frames(), 20u);
  const YCbCr a = YcbcrOf(kRed), b = YcbcrOf(kBlue);
  EXPECT_TRUE(Near(stream.At(5, 48, 32), a, 1));
  EXPECT_TRUE(Near(stream.At(15, 48, 32), b, 1));
  for (int k = 1; k < 10; ++k) {
    const double t = k / 10.0;
    const YCbCr want{static_cast<int>(a.y + t * (b.y - a.y) + 0.5),
                     static_cast<int>(a.cb + t * (b.cb - a.cb) + 0.5),
                     static_cast<int>(a.cr + t * (b.cr - a.cr) + 0.5)};
    const YCbCr got = stream.At(5 + k, 48, 32);
    EXPECT_TRUE(Near(got, want, 2)) << "frame " << 5 + k << ": " << got.y << " " << got.cb << " " << got.cr;
    EXPECT_GT(got.cb, stream.At(4 + k, 48, 32).cb) << "frame " << 5 + k;
  }
}

TEST(MotionE2E, ACrossfadeOfTwoFramesBlendsOneAndOfOneFrameCuts) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  const YCbCr a = YcbcrOf(kRed), b = YcbcrOf(kBlue);
  const YCbCr half{(a.y + b.y + 1) / 2, (a.cb + b.cb + 1) / 2, (a.cr + b.cr + 1) / 2};
  const struct {
    const char* crossfade;
    YCbCr frame24, frame25, frame26;
  } cases[] = {{"0.08", a, half, b}, {"0.04", a, b, b}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("--crossfade ") + c.crossfade);
    const Stream stream = RunShow({"--size", "96x64", "--crossfade", c.crossfade, red + "@1", blue + "@1"});
    ASSERT_EQ(stream.Frames(), 50u);
    const YCbCr want[] = {c.frame24, c.frame25, c.frame26};
    for (size_t f = 24; f <= 26; ++f) {
      const YCbCr got = stream.At(f, 48, 32);
      EXPECT_TRUE(Near(got, want[f - 24], 1))
          << "frame " << f << ": " << got.y << " " << got.cb << " " << got.cr;
    }
  }
}

TEST(MotionE2E, FadesStartAndEndOnTheBackground) {
  const std::string white = PlainBmp("white.bmp", 96, 64, kWhite);
  const Stream stream = RunShow(
      {"--size", "96x64", "--background", "#102030", "--fade-in", "0.2", "--fade-out", "0.2", white + "@1"});
  ASSERT_EQ(stream.Frames(), 25u);
  const YCbCr background = YcbcrOf(kBackground);
  EXPECT_TRUE(Near(stream.At(0, 48, 32), background, 1));
  EXPECT_TRUE(Near(stream.At(24, 48, 32), background, 1));
  EXPECT_TRUE(Near(stream.At(12, 48, 32), YcbcrOf(kWhite), 1));
  for (size_t f = 1; f < 5; ++f) EXPECT_GT(stream.At(f, 48, 32).y, stream.At(f - 1, 48, 32).y) << f;
  for (size_t f = 21; f < 25; ++f) EXPECT_LT(stream.At(f, 48, 32).y, stream.At(f - 1, 48, 32).y) << f;
}

TEST(MotionE2E, ZoomGrowsThePictureSmoothlyAndKeepsTheBarsBackground) {
  // A 4:3 picture in a 16:9 frame: bars left and right, a white square in
  // the middle; and the same ten times as large, far more than the frame
  // needs.
  for (int scale : {1, 10}) {
    SCOPED_TRACE(scale);
    const std::string square = Saved(
        "square.bmp", testpic::BmpFile(120 * scale, 90 * scale, 24, false, [scale](int x, int y) {
          return x >= 40 * scale && x < 80 * scale && y >= 25 * scale && y < 65 * scale ? kWhite : kBlack;
        }));
    const Stream stream =
        RunShow({"--size", "160x90", "--background", "#102030", "--motion", "zoom-in", square + "@1"});
    ASSERT_EQ(stream.Frames(), 25u);
    EXPECT_NEAR(WhiteWidth(stream, 0, 45), 40, 1);
    EXPECT_NEAR(WhiteWidth(stream, 24, 45), 48, 1);
    const YCbCr bar = stream.At(0, 0, 45);
    EXPECT_TRUE(Near(bar, YcbcrOf(kBackground), 1));
    // The picture grows within its place: the bars (columns 0 to 19 and 140
    // to 159) keep their width, exactly the background.
    for (size_t f = 1; f < stream.Frames(); ++f) {
      EXPECT_GE(WhiteWidth(stream, f, 45), WhiteWidth(stream, f - 1, 45)) << f;
      for (int x : {1, 19, 140, 158}) {
        const YCbCr now = stream.At(f, x, 45);
        EXPECT_TRUE(now.y == bar.y && now.cb == bar.cb && now.cr == bar.cr)
            << "bar " << x << " at frame " << f;
      }
      EXPECT_TRUE(Near(stream.At(f, 21, 45), YcbcrOf(kBlack), 2)) << f;
    }
  }
}

#ifndef _WIN32
// A 6000 x 1000 JPEG is decoded at an eighth (125 rows, then halved to 62):
// zoomed within its place, it still covers exactly the place's 120 rows.
TEST(MotionE2E, AReducedDecodeKeepsThePicturesEdgesOnItsPlace) {
  const std::string panorama =
      Saved("panorama.jpg", testpic::JpegFile(6000, 1000, [](int, int) { return kWhite; }));
  const Stream stream = RunShow({"-d", "0.4", "--motion", "zoom-in", panorama});
  ASSERT_EQ(stream.Frames(), 10u);
  for (size_t f = 0; f < stream.Frames(); ++f) {
    for (int x : {5, 360, 714}) {
      EXPECT_EQ(stream.At(f, x, 227).y, 16) << "frame " << f << " column " << x;
      EXPECT_EQ(stream.At(f, x, 348).y, 16) << "frame " << f << " column " << x;
      EXPECT_GT(stream.At(f, x, 228).y, 200) << "frame " << f << " column " << x;
      EXPECT_GT(stream.At(f, x, 347).y, 200) << "frame " << f << " column " << x;
    }
  }
}
#endif

TEST(MotionE2E, NonSquareFramePixelsKeepShapesRightWhileZooming) {
  // 16:9 on a 128 x 96 frame: pixels 4/3 as wide as tall. A 30 x 30 square
  // of a 16:9 picture is 24 x 32 frame pixels, then 1.2 times that.
  const std::string square = Saved("aspect.bmp", testpic::BmpFile(160, 90, 24, false, [](int x, int y) {
                                     return x >= 65 && x < 95 && y >= 30 && y < 60 ? kWhite : kBlack;
                                   }));
  const Stream stream =
      RunShow({"--size", "128x96", "--aspect", "16:9", "--motion", "zoom-in", square + "@1"});
  ASSERT_EQ(stream.Frames(), 25u);
  auto height = [&](size_t frame) {
    int rows = 0;
    for (int y = 0; y < stream.Height(); ++y) rows += stream.At(frame, 64, y).y > 126 ? 1 : 0;
    return rows;
  };
  EXPECT_NEAR(WhiteWidth(stream, 0, 48), 24, 1);
  EXPECT_NEAR(height(0), 32, 1);
  EXPECT_NEAR(WhiteWidth(stream, 24, 48), 28.8, 1);
  EXPECT_NEAR(height(24), 38.4, 1);
}

TEST(MotionE2E, AutoAlternatesZoomsShowsAPortraitsTopAndZoomsAShortPanoramaWhole) {
  const std::string land = Saved("auto-land.bmp", testpic::BmpFile(160, 90, 24, false, [](int x, int y) {
                                   return x >= 50 && x < 110 && y >= 25 && y < 65 ? kWhite : kBlack;
                                 }));
  // A red band over the top tenth.
  const std::string portrait =
      Saved("auto-portrait.bmp",
            testpic::BmpFile(90, 140, 24, false, [](int, int y) { return y < 14 ? kRed : kBlack; }));
  const std::string panorama = Saved("auto-pano.bmp", testpic::BmpFile(480, 160, 24, false, [](int x, int) {
                                       return x < 40 ? kRed : x >= 440 ? kBlue : kBlack;
                                     }));
  const Stream stream = RunShow({"--size", "160x90", "--background", "#102030", "--motion", "auto",
                                 land + "@3", portrait + "@1", land + "@3", panorama + "@2"});
  ASSERT_EQ(stream.Frames(), 225u);
  // The landscapes either side of the portrait zoom in, then out, by 12 %.
  EXPECT_EQ(WhiteWidth(stream, 0, 45), 60);
  EXPECT_GE(WhiteWidth(stream, 74, 45), 67);
  EXPECT_GE(WhiteWidth(stream, 100, 45), 67);
  EXPECT_EQ(WhiteWidth(stream, 174, 45), 60);
  // The portrait's top shows throughout: first whole in its bars, last
  // filling the width.
  for (size_t f = 75; f < 100; ++f) EXPECT_TRUE(Near(stream.At(f, 80, 1), YcbcrOf(kRed), 3)) << f;
  EXPECT_TRUE(Near(stream.At(75, 2, 45), YcbcrOf(kBackground), 1));
  EXPECT_TRUE(Near(stream.At(99, 2, 45), YcbcrOf(kBlack), 2));
  // Two seconds are too short to scroll the panorama: both ends show, in
  // bars that keep the background.
  for (size_t f : {175, 224}) {
    EXPECT_TRUE(Near(stream.At(f, 2, 45), YcbcrOf(kRed), 3)) << f;
    EXPECT_TRUE(Near(stream.At(f, 157, 45), YcbcrOf(kBlue), 3)) << f;
    EXPECT_TRUE(Near(stream.At(f, 80, 1), YcbcrOf(kBackground), 1)) << f;
  }
}

// Interlaced, each field is drawn at its own time: a pan moves between the
// fields of a frame, in the stream's field order.
TEST(MotionE2E, InterlacedMotionMovesFromFieldToFieldInFieldOrder) {
  const std::string square = Saved("fields.bmp", testpic::BmpFile(320, 90, 24, false, [](int x, int y) {
                                     return x >= 150 && x < 170 && y >= 30 && y < 60 ? kWhite : kBlack;
                                   }));
  // The square's centre across row y of a frame.
  const auto centre = [](const Stream& stream, size_t frame, int y) {
    double sum = 0, weight = 0;
    for (int x = 0; x < stream.Width(); ++x) {
      const double w = std::max(0, stream.At(frame, x, y).y - 16);
      sum += w * x;
      weight += w;
    }
    return weight > 0 ? sum / weight : -1;
  };
  // 80 pixels of pan over 24 frames: 10/3 a frame, half that a field.
  const double field = 80.0 / 24 / 2;
  const struct {
    const char* scan;  // null: progressive
    double oddAfterEven;
  } cases[] = {{"tff", -field}, {"bff", field}, {nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan ? c.scan : "progressive");
    std::vector<std::string> args = {"--size", "160x90",       "--start",    "160x90+40+0",
                                     "--end",  "160x90+120+0", square + "@1"};
    if (c.scan) args.insert(args.begin(), {"--interlaced", c.scan});
    const Stream stream = RunShow(args);
    ASSERT_EQ(stream.Frames(), 25u);
    for (size_t f = 0; f + 1 < stream.Frames(); ++f) {
      const double even = centre(stream, f, 44);
      const double odd = centre(stream, f, 45);
      EXPECT_NEAR(odd - even, c.oddAfterEven, 0.3) << f;
      // Field after field in time, the square moves left by equal steps.
      const double first = c.oddAfterEven > 0 ? odd : even;
      const double next = c.oddAfterEven > 0 ? centre(stream, f + 1, 45) : centre(stream, f + 1, 44);
      EXPECT_NEAR(first - next, 2 * field, 0.3) << f;
    }
  }
}

TEST(MotionE2E, InterlacedCrossfadeBlendsEachFieldAtItsOwnTime) {
  const std::string white = PlainBmp("white.bmp", 96, 64, kWhite);
  const std::string black = PlainBmp("black.bmp", 96, 64, kBlack);
  const Stream stream = RunShow(
      {"--interlaced", "bff", "--size", "96x64", "--crossfade", "0.4", white + "@0.4", black + "@0.4"});
  ASSERT_EQ(stream.Frames(), 20u);
  // Bottom field first: in each blend frame the top rows are half a step
  // on from the bottom ones, and before the next frame's bottom rows.
  for (size_t f = 6; f <= 14; ++f) {
    const int bottom = stream.At(f, 48, 33).y;
    const int top = stream.At(f, 48, 32).y;
    const int next = stream.At(f + 1, 48, 33).y;
    EXPECT_LT(top, bottom - 5) << f;
    EXPECT_LT(next, top - 5) << f;
  }
}

TEST(MotionE2E, ListLinesSetEachPictureAndABadLineIsRefusedWithItsNumber) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  const std::string list = TempPath("motion.txt");
  testpic::WriteFile(list, std::vector<unsigned char>{});
  const std::string good = red + " 0.4 fade-out=0.2\n" + blue + " 0.4 fade-in=0.2 motion=zoom-in\n";
  testpic::WriteFile(list, std::vector<unsigned char>(good.begin(), good.end()));
  const Stream stream = RunShow({"--size", "96x64", "--list", list});
  ASSERT_EQ(stream.Frames(), 20u);
  EXPECT_TRUE(Near(stream.At(9, 48, 32), YcbcrOf(kBlack), 1));
  EXPECT_TRUE(Near(stream.At(10, 48, 32), YcbcrOf(kBlack), 1));
  EXPECT_TRUE(Near(stream.At(19, 48, 32), YcbcrOf(kBlue), 1));

  const std::string bad = red + "\n\n" + blue + " 2 curve=bouncy\n";
  testpic::WriteFile(list, std::vector<unsigned char>(bad.begin(), bad.end()));
  const std::string out = TempPath("refused.y4m");
  const Finished finished = RunProgram({"--list", list, "-o", out});
  EXPECT_EQ(finished.status, 2);
  EXPECT_NE(finished.errors.find("line 3: curve=bouncy"), std::string::npos) << finished.errors;
  EXPECT_FALSE(FileExists(out));
}

TEST(MotionE2E, BmpAndPngShowIsTheSameStreamInBothBuilds) {
  const auto pattern = [](int x, int y) {
    return testpic::Rgb{static_cast<unsigned char>(x * 3), static_cast<unsigned char>(y * 4),
                        static_cast<unsigned char>((x ^ y) * 5)};
  };
  const std::string bmp = Saved("pattern.bmp", testpic::BmpFile(80, 60, 24, false, pattern));
  const std::string png = Saved("pattern.png", RgbStoredPng(90, 50, pattern));
  // Far larger than the frame needs: reduced, the same way in both builds.
  const std::string large = Saved("large.png", RgbStoredPng(400, 300, pattern));
  const std::string list = TempPath("both.txt");
  const std::string text = bmp + " 0.6 motion=pan curve=smooth\n" + png +
                           " 0.6 start=60%@top-left end=fill\n" + bmp + " 0.4 motion=zoom-out\n" + large +
                           " 0.4 motion=zoom-in\n";
  testpic::WriteFile(list, std::vector<unsigned char>(text.begin(), text.end()));
  const std::string out = TempPath("both.y4m");
  const Finished finished =
      RunProgram({"-q",           "--pal",     "--size", "96x64",      "--aspect", "4:3",      "--crossfade",
                  "0.3",          "--fade-in", "0.2",    "--fade-out", "0.2",      "--motion", "auto",
                  "--background", "#102030",   "--list", list,         "-o",       out});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  std::vector<unsigned char> bytes = testpic::ReadFile(out);
  ASSERT_EQ(Stream::Framed(bytes).Frames(), 50u);
  // The frames, after the header line.
  const auto frames = std::find(bytes.begin(), bytes.end(), '\n');
  bytes.erase(bytes.begin(), frames);
  // The Linux build's stream; the Windows build under Wine must match it. A
  // change to the rendering changes it: take the new value from the Linux
  // build and check that Wine agrees.
  EXPECT_EQ(Fnv1a(bytes), 0x350347a188b69f81u) << std::hex << Fnv1a(bytes);
}

// Fields drawn at their own times, rows moved by pushes and wiped from the
// top, on a coloured background: rows and channels each in their place.
TEST(MotionE2E, InterlacedPushesAndWipesAreTheSameStreamInBothBuilds) {
  const auto pattern = [](int x, int y) {
    return testpic::Rgb{static_cast<unsigned char>(x * 5), static_cast<unsigned char>(255 - y * 3),
                        static_cast<unsigned char>((x * y) % 251)};
  };
  const std::string bmp = Saved("fields.bmp", testpic::BmpFile(70, 90, 24, false, pattern));
  const std::string png = Saved("fields.png", RgbStoredPng(120, 60, pattern));
  const std::string list = TempPath("fields.txt");
  const std::string text = bmp + " 0.4\n" + png + " 0.4 transition=push-up\n" + bmp +
                           " 0.4 transition=wipe-down\n" + png + " 0.4 transition=slide-down\n";
  testpic::WriteFile(list, std::vector<unsigned char>(text.begin(), text.end()));
  const std::string out = TempPath("fields.y4m");
  const Finished finished =
      RunProgram({"-q", "--pal", "--size", "96x64", "--interlaced", "tff", "--motion", "auto", "--background",
                  "#203A58", "--transition-time", "0.3", "--list", list, "-o", out});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  std::vector<unsigned char> bytes = testpic::ReadFile(out);
  ASSERT_EQ(Stream::Framed(bytes).Frames(), 40u);
  bytes.erase(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\n'));
  // Taken from the Linux build; the Windows build under Wine must match it.
  EXPECT_EQ(Fnv1a(bytes), 0xcb5b973b9dcbb05bu) << std::hex << Fnv1a(bytes);
}

// A still show reduces PNG and BMP pictures itself, whole, in both builds
// (the Windows reader would otherwise scale PNGs its own way).
TEST(MotionE2E, StillPngAndBmpShowIsTheSameStreamInBothBuilds) {
  const auto pattern = [](int x, int y) {
    return testpic::Rgb{static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 5),
                        static_cast<unsigned char>((x + y) % 2 ? 255 : 0)};
  };
  const std::string png = Saved("still.png", RgbStoredPng(800, 500, pattern));
  const std::string bmp = Saved("still.bmp", testpic::BmpFile(333, 640, 24, false, pattern));
  const std::string out = TempPath("still.y4m");
  const Finished finished =
      RunProgram({"-q", "--pal", "--size", "160x96", "-d", "0.04", "-o", out, png, bmp});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  std::vector<unsigned char> bytes = testpic::ReadFile(out);
  ASSERT_EQ(Stream::Framed(bytes).Frames(), 2u);
  bytes.erase(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\n'));
  // Taken from the Linux build; the Windows build under Wine must match it.
  EXPECT_EQ(Fnv1a(bytes), 0xfe6eb1272b4bf926u) << std::hex << Fnv1a(bytes);
}

// Frames are rendered in bands and converted on threads of their own: the
// stream does not depend on how many.
TEST(MotionE2E, EveryThreadCountGivesTheSameStream) {
  const auto pattern = [](int x, int y) {
    return testpic::Rgb{static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 3),
                        static_cast<unsigned char>((x + y) * 7)};
  };
  const std::string moving = Saved("threads.bmp", testpic::BmpFile(400, 300, 24, false, pattern));
  const std::string still = PlainBmp("threads-red.bmp", 640, 360, kRed);
  // A zoom, a picture that stands still (one frame with a repeat count) and
  // crossfades between them.
  const std::string list = TempPath("threads.txt");
  const std::string text = moving + " 0.6 motion=zoom-in\n" + still + " 0.5\n" + moving + " 0.4 motion=pan\n";
  testpic::WriteFile(list, std::vector<unsigned char>(text.begin(), text.end()));
  auto stream = [&](const std::string& threads) {
    const std::string out = TempPath("threads" + threads + ".y4m");
    const Finished finished = RunProgram({"-q", "--pal", "--size", "640x360", "--crossfade", "0.2",
                                          "--threads", threads, "--list", list, "-o", out});
    EXPECT_EQ(finished.status, 0) << finished.errors;
    return testpic::ReadFile(out);
  };
  const std::vector<unsigned char> one = stream("1");
  ASSERT_GE(Stream::Framed(one).Frames(), 25u);
  for (const char* threads : {"2", "3", "8"}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(stream(threads) == one);
  }
}

TEST(MotionE2E, AnUnreadablePictureStopsTheShowOrIsSkippedKeepingTheTimes) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string broken = Saved("broken.bmp", {'B', 'M', 1, 2, 3});
  const std::string out = TempPath("broken.y4m");
  const std::vector<std::string> show = {"-q", "--pal", "--size",     "96x64",         "--crossfade", "0.2",
                                         "-o", out,     red + "@0.4", broken + "@0.4", red + "@0.4"};
  const Finished stopped = RunProgram(show);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.errors.find(broken + ": "), std::string::npos) << stopped.errors;

  std::vector<std::string> going = show;
  going.insert(going.begin(), "--keep-going");
  const Finished finished = RunProgram(going);
  ASSERT_EQ(finished.status, 0) << finished.errors;
  EXPECT_NE(finished.errors.find("skipped " + broken), std::string::npos) << finished.errors;
  const Stream stream = FramedFile(out);
  ASSERT_EQ(stream.Frames(), 30u);
  EXPECT_TRUE(Near(stream.At(15, 48, 32), YcbcrOf(kBlack), 1));
  EXPECT_TRUE(Near(stream.At(29, 48, 32), YcbcrOf(kRed), 1));
}

TEST(MotionE2E, AWindowThatShowsNoneOfThePictureIsRefusedByName) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string out = TempPath("outside.y4m");
  const Finished finished =
      RunProgram({"-q", "--pal", "--size", "96x64", "-d", "0.2", "--start", "48x32+500+0", "-o", out, red});
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(
      finished.errors.find(red + ": the start window 48x32+500+0 lies outside the picture (96 x 64 pixels)"),
      std::string::npos)
      << finished.errors;
  EXPECT_FALSE(FileExists(out));
}

TEST(MotionE2E, AReaderThatLeavesEndsTheShowWithAMessage) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  Running running({"-q", "--pal", "--size", "96x64", "-d", "60", "--motion", "zoom-in", red},
                  StdoutTo::Pipe());
  EXPECT_EQ(running.ReadStdout(100000).size(), 100000u);
  running.CloseStdout();
  const Finished finished = running.Wait();
  ASSERT_TRUE(finished.exited) << "ended by a signal";
  EXPECT_EQ(finished.status, 1);
  EXPECT_NE(finished.errors.find("cannot write to standard output"), std::string::npos) << finished.errors;
}

#ifndef _WIN32
TEST(MotionE2E, CtrlCEndsAMovingShowAfterAWholeFrame) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string out = TempPath("cancel.y4m");
  const size_t record = 6 + 352 * 288 * 3 / 2;
  Running running({"-q", "--pal", "--size", "352x288", "-d", "130", "--motion", "zoom-in", "-o", out, red},
                  {});
  const Finished finished = InterruptOnceWritten(running, out, 20 * record);
  ASSERT_TRUE(finished.exited);
  EXPECT_EQ(finished.status, 130);
  const Stream stream = FramedFile(out);
  EXPECT_TRUE(stream.Whole());
  EXPECT_GE(stream.Frames(), 20u);
  EXPECT_NE(finished.errors.find("cancelled: " + std::to_string(stream.Frames()) + " whole frames"),
            std::string::npos)
      << finished.errors;
}

// Peak resident memory of one run of the program, in KiB: its VmHWM, read
// while it runs (the rusage of a child also counts what the parent held at
// the fork).
long PeakKib(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = DRAVIK_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  long peak = 0;
  int exit = 0;
  while (waitpid(pid, &exit, WNOHANG) == 0) {
    std::ifstream file(status);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t at = text.find("VmHWM:");
    if (at != std::string::npos) peak = std::max(peak, std::strtol(text.c_str() + at + 6, nullptr, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!WIFEXITED(exit) || WEXITSTATUS(exit) != 0) return -1;
  return peak;
}

TEST(MotionE2E, MemoryDoesNotGrowWithTheNumberOfPictures) {
#  if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer holds freed memory back";
#  endif
  std::vector<std::string> pictures;
  for (int i = 0; i < 300; ++i) {
    const testpic::Rgb colour{static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 128};
    pictures.push_back(
        Saved("many" + std::to_string(i) + ".bmp", testpic::BmpFile(160, 120, 24, false, [&](int x, int y) {
                return (x / 8 + y / 8) % 2 ? colour : kWhite;
              })));
  }
  auto peak = [&](size_t count) {
    std::vector<std::string> args = {"-q",          "--pal", "--size",   "320x240", "-d", "0.2",
                                     "--crossfade", "0.08",  "--motion", "auto",    "-o", "/dev/null"};
    args.insert(args.end(), pictures.begin(), pictures.begin() + count);
    return PeakKib(args);
  };
  const long few = peak(10);
  const long many = peak(300);
  ASSERT_GT(few, 0);
  ASSERT_GT(many, 0);
  RecordProperty("peak_kib_10_pictures", static_cast<int>(few));
  RecordProperty("peak_kib_300_pictures", static_cast<int>(many));
  EXPECT_LE(many, few * 3 / 2) << "10 pictures: " << few << " KiB, 300: " << many << " KiB";
}
#endif

}  // namespace
}  // namespace e2e
