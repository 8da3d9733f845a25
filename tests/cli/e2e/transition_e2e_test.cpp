// Transitions through the program: every name in one show, its length and
// the same bytes in both builds, random ones from a seed, luma maps from
// grey PNG and BMP files, and settings refused before any output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"
#include "program.h"
#include "show/transition.h"

namespace e2e {
namespace {

const testpic::Rgb kRed{200, 30, 20};
const testpic::Rgb kBlue{20, 40, 220};

void WriteText(const std::string& path, const std::string& text) {
  testpic::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// The shared options go in front of the caller's. PAL sets 25 frames per second, on which the
// frame counts in the tests below rest, and the small frame keeps the runs short.
Finished RunDravik(std::vector<std::string> args, const std::string& out) {
  args.insert(args.begin(), {"-q", "--pal", "--size", "96x64", "-o", out});
  return RunProgram(args);
}

std::vector<unsigned char> Frames(const std::string& path) {
  std::vector<unsigned char> bytes = testpic::ReadFile(path);
  // Drops the stream header, which is the first line, so that only the frame data is compared or
  // hashed. The newline itself stays; a file without one comes out empty.
  bytes.erase(bytes.begin(), std::find(bytes.begin(), bytes.end(), '\n'));
  return bytes;
}

// A left-to-right ramp of 16-bit greys at the pixel centres.
std::vector<unsigned char> GreyRampPng(int width, int height) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    // Each PNG row starts with a filter byte, and 0 means that the samples are stored unfiltered.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      // For a width of 32 the first sample is 0.5 / 32 * 65535, rounded to 1024, and the last is
      // 64511, so the ramp reaches neither pure black nor pure white.
      const auto v = static_cast<uint16_t>(std::lround((x + 0.5) / width * 65535));
      // PNG stores 16-bit samples with the high byte first: 1024 becomes 04 00.
      raw.insert(raw.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)});
    }
  }
  return StoredPng(width, height, 0, 16, raw);
}

TEST(TransitionE2E, EveryTransitionKeepsTheShowsLengthAndIsTheSameStreamInBothBuilds) {
  const auto pattern = [](int x, int y) {
    return testpic::Rgb{static_cast<unsigned char>(x * 3), static_cast<unsigned char>(y * 4),
                        static_cast<unsigned char>((x ^ y) * 5)};
  };
  const std::string bmp = Saved("pattern.bmp", testpic::BmpFile(80, 60, 24, false, pattern));
  const std::string png = Saved("pattern.png", RgbStoredPng(90, 50, pattern));
  const std::string luma = Saved("ramp.png", GreyRampPng(32, 8));
  // One change for each transition, 0.2 s a picture (5 frames), each change
  // 0.2 s; the first picture zooms, so that motion runs through changes.
  std::string list = bmp + " 0.2 motion=zoom-in\n";
  int changes = 0;
  // The names come from the program's own list, so a new transition joins this show by itself, and
  // the hash below changes with it.
  for (const std::string& name : dravik::show::TransitionNames()) {
    // A random choice among the others is the subject of the next test.
    if (name == "random") continue;
    // Taken before the count goes up, so changes 0, 3, 6 and so on get the hard edge.
    const bool hard = changes % 3 == 0;  // every third from the first
    ++changes;
    // The count is already one higher here, so the first change leads to the PNG, the second to
    // the BMP and so on. As the show opens with the BMP, two neighbouring pictures always differ.
    list += ((changes % 2) ? png : bmp) + " 0.2 transition=" + name +
            (name == "luma" ? " luma=" + luma : "") + (hard ? " softness=0" : "") + "\n";
  }
  const std::string listPath = TempPath("every.txt");
  WriteText(listPath, list);
  const std::string out = TempPath("every.y4m");
  const Finished finished = RunDravik(
      {"--transition-time", "0.2", "--dip-colour", "#FFFFFF", "--background", "#102030", "--list", listPath},
      out);
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const Stream stream = FramedFile(out);
  // A change takes its time from the pictures on its two sides and adds none: ten changes would
  // mean eleven pictures and 55 frames.
  EXPECT_EQ(stream.Frames(), static_cast<size_t>(5 * (changes + 1)));
  // The Linux build's stream; the Windows build under Wine must match it. A
  // change to the transitions changes it: take the new value from the Linux
  // build and check that Wine agrees.
  EXPECT_EQ(Fnv1a(Frames(out)), 0xab63daf4c7efbc57u) << std::hex << Fnv1a(Frames(out));
}

TEST(TransitionE2E, RandomTransitionsFollowTheSeed) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  std::vector<std::string> pictures;
  // The colours alternate so that each of the five changes shows in the frames.
  for (int i = 0; i < 6; ++i) pictures.push_back((i % 2 ? blue : red) + "@0.4");
  auto show = [&](const std::string& seed, const std::string& name) {
    std::vector<std::string> args = {"--transition", "random", "--seed", seed};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const std::string out = TempPath(name);
    const Finished finished = RunDravik(args, out);
    // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a lambda that returns the
    // frames cannot do.
    EXPECT_EQ(finished.status, 0) << finished.errors;
    return Frames(out);
  };
  // Each run writes a file of its own, and seven.y4m is read once more below to count its frames:
  // six pictures of 10 frames make 60.
  const std::vector<unsigned char> first = show("7", "seven.y4m");
  EXPECT_EQ(show("7", "again.y4m"), first);
  EXPECT_NE(show("8", "eight.y4m"), first);
  EXPECT_EQ(Stream::Framed(testpic::ReadFile(TempPath("seven.y4m"))).Frames(), 60u);
}

// In a luma map the dark places change first. A ramp that is dark on the left therefore brings in
// the next picture from the left, as wipe-right does, and --invert turns that round.
TEST(TransitionE2E, AGreyRampAsLumaMapIsWipeRightAndInvertedWipeLeft) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  const std::string ramp = Saved("ramp16.png", GreyRampPng(96, 4));
  // The same ramp in 8 bits: a BMP, whose steps are 1/255 of the range.
  const std::string rampBmp = Saved("ramp.bmp", testpic::BmpFile(96, 4, 24, false, [](int x, int) {
                                      const auto v =
                                          static_cast<unsigned char>(std::lround((x + 0.5) / 96 * 255));
                                      return testpic::Rgb{v, v, v};
                                    }));
  auto show = [&](std::vector<std::string> settings, const std::string& name) {
    settings.insert(settings.end(), {"--transition-time", "0.8", red + "@0.8", blue + "@0.8"});
    const std::string out = TempPath(name);
    const Finished finished = RunDravik(settings, out);
    EXPECT_EQ(finished.status, 0) << finished.errors;
    return Stream::Framed(testpic::ReadFile(out));
  };
  // A wipe differs only from left to right, so each column is compared but just every seventh row.
  // The bounds come from a, so b must have the same frame size and at least as many frames. The
  // first difference ends the comparison, to give one message and not thousands.
  auto near = [](const Stream& a, const Stream& b, int tolerance) {
    for (size_t f = 0; f < a.Frames(); ++f) {
      for (int y = 0; y < a.Height(); y += 7) {
        for (int x = 0; x < a.Width(); ++x) {
          if (!Near(a.At(f, x, y), b.At(f, x, y), tolerance)) {
            ADD_FAILURE() << "frame " << f << " at " << x << ", " << y << ": " << a.At(f, x, y).y << " and "
                          << b.At(f, x, y).y;
            return;
          }
        }
      }
    }
  };
  const Stream right = show({"--transition", "wipe-right"}, "right.y4m");
  const Stream left = show({"--transition", "wipe-left"}, "left.y4m");
  // Two pictures of 0.8 s are 40 frames, and the change lies centred on the cut between them, so
  // frame 20 is its middle. The edge is then near column 48, with columns 10 and 85 well clear of
  // it on either side.
  ASSERT_EQ(right.Frames(), 40u);
  near(show({"--transition", "luma", "--luma", ramp}, "luma.y4m"), right, 1);
  near(show({"--transition", "luma", "--luma", ramp, "--invert"}, "inverted.y4m"), left, 1);
  // Neighbouring columns are about 683 levels apart in the 16-bit ramp but only 2.7 in the 8-bit
  // one. Rounding by half a level can thus shift the edge by almost a fifth of a column, which
  // needs the wider tolerance.
  near(show({"--transition", "luma", "--luma", rampBmp}, "luma-bmp.y4m"), right, 12);
  // Half way the left half is the next picture, the right half the current.
  EXPECT_TRUE(Near(right.At(20, 10, 32), YcbcrOf(kBlue), 2));
  EXPECT_TRUE(Near(right.At(20, 85, 32), YcbcrOf(kRed), 2));
}

TEST(TransitionE2E, SettingsThatCannotBeUsedAreRefusedBeforeAnyOutput) {
  const std::string red = PlainBmp("red.bmp", 96, 64, kRed);
  const std::string blue = PlainBmp("blue.bmp", 96, 64, kBlue);
  const std::string list = TempPath("refused.txt");
  struct Case {
    std::string list;
    std::vector<std::string> args;
    std::string says;
  };
  // The name says PNG but the content is plain text, so the refusal must come from reading the
  // file.
  const std::string notPicture = TempPath("not-a-picture.png");
  WriteText(notPicture, "text");
  // The bad setting sits on the second line of the list, and the message must name that line along
  // with the setting as it was written.
  const Case cases[] = {
      {red + "\n" + blue + " transition=spin\n", {}, "line 2: transition=spin"},
      {red + "\n" + blue + " softness=2\n", {}, "line 2: softness=2"},
      {red + "\n" + blue + " transition=luma\n", {}, "luma needs a grey picture"},
      {red + "\n" + blue + " transition=luma luma=missing.png\n", {}, "missing.png"},
      {red + "\n" + blue + "\n", {"--transition", "luma", "--luma", notPicture}, "not-a-picture.png"},
  };
  for (const Case& c : cases) {
    WriteText(list, c.list);
    const std::string out = TempPath("refused.y4m");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--list", list});
    const Finished finished = RunDravik(args, out);
    // Status 2 stands for settings that were refused, apart from the status 1 of a run that fails
    // while writing.
    EXPECT_EQ(finished.status, 2) << c.says;
    EXPECT_NE(finished.errors.find(c.says), std::string::npos) << finished.errors;
    // The output may only be opened once the settings, the list and the luma map have been
    // checked.
    EXPECT_FALSE(FileExists(out)) << c.says;
  }
}

}  // namespace
}  // namespace e2e
