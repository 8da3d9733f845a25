// --storyboard: a sheet of thumbnails made from the frames the stream holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fixtures.h"
#include "program.h"
#include "show/picture/load_picture.h"
#include "show/storyboard.h"

namespace e2e {
namespace {

const std::string kSamples = DRAVIK_SAMPLES_DIR;
const testpic::Rgb kBackground{0x10, 0x20, 0x30};
const testpic::Rgb kGap{0x40, 0x40, 0x40};

// The sheet as read back, pixels counted from its top-left corner.
struct Sheet {
  explicit Sheet(const std::string& path) : picture(dravik::show::LoadPicture(path, {})) {}
  testpic::Rgb At(int x, int y) const {
    const unsigned char* p =
        &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
    return {p[2], p[1], p[0]};
  }
  dravik::show::Picture picture;
};

bool Near(testpic::Rgb a, testpic::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Text(testpic::Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

struct Probe {
  int x, y;  // in the thumbnail
  testpic::Rgb colour;
  int tolerance;
};

// The first thumbnail sits kStoryboardGap pixels from the sheet's corner.
void ExpectThumbnail(const Sheet& sheet, int index, const dravik::show::StoryboardLayout& layout,
                     const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    const testpic::Rgb got = sheet.At(layout.X(index) + p.x, layout.Y(index) + p.y);
    EXPECT_TRUE(Near(got, p.colour, p.tolerance)) << "thumbnail " << index << " at " << p.x << "," << p.y
                                                  << ": " << Text(got) << " instead of " << Text(p.colour);
  }
}

TEST(StoryboardE2E, LetterboxBarsInTheBackgroundAndPicturesInShowOrder) {
  const testpic::Rgb kRed{220, 30, 40}, kGreen{40, 200, 60}, kWhite{255, 255, 255};
  const std::string wide = PlainBmp("wide.bmp", 320, 180, kWhite);  // 16:9: bars above and below
  const std::string red = PlainBmp("red.bmp", 720, 576, kRed);
  const std::string green = PlainBmp("green.bmp", 720, 576, kGreen);
  const std::string sheetPath = TempPath("sheet.png");
  const Finished finished = RunProgram({"--pal", "-d", "0.04", "--background", "#102030", "--storyboard",
                                        sheetPath, "--storyboard-width", "180", wide, red, green});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const Sheet sheet(sheetPath);
  // 180 x 144 thumbnails, two columns.
  const auto layout = dravik::show::PlanStoryboard(3, 180, {720, 576}, 1.0);
  ASSERT_EQ(layout.columns, 2);
  ASSERT_EQ(sheet.picture.width, layout.sheetWidth);
  ASSERT_EQ(sheet.picture.height, layout.sheetHeight);
  // The frame's bars are 85 and 86 rows of 576: 21 of the thumbnail's 144.
  // The picture's rows nearest its edge keep the reduction's ring of it (5
  // levels, 3 rows in).
  ExpectThumbnail(sheet, 0, layout,
                  {{90, 2, kBackground, 3},
                   {5, 19, kBackground, 3},
                   {90, 24, kWhite, 6},
                   {90, 72, kWhite, 3},
                   {90, 141, kBackground, 3}});
  ExpectThumbnail(sheet, 1, layout, {{1, 1, kRed, 3}, {178, 142, kRed, 3}});
  ExpectThumbnail(sheet, 2, layout, {{90, 72, kGreen, 3}});
  EXPECT_TRUE(Near(sheet.At(1, 1), kGap, 0));
  EXPECT_TRUE(Near(sheet.At(layout.X(3) + 90, layout.Y(3) + 72), kGap, 0)) << "no fourth thumbnail";
}

TEST(StoryboardE2E, FineDetailTurnsIntoEvenGreyAtAnyThumbnailWidth) {
  // 1-px black and white columns at the frame's size, reduced 4.2 and 5.3
  // times: a mean over whole pixels would give columns of 102 and 153. (The
  // edge columns, where the black edge repeats, are left out.)
  const std::string columns = Saved("columns.bmp", testpic::BmpFile(720, 576, 24, false, [](int x, int) {
                                      const unsigned char v = x % 2 ? 255 : 0;
                                      return testpic::Rgb{v, v, v};
                                    }));
  for (const char* width : {"170", "136"}) {
    const std::string sheetPath = TempPath(std::string("columns") + width + ".png");
    const Finished finished = RunProgram(
        {"--size", "720x576", "-d", "0.04", "--storyboard", sheetPath, "--storyboard-width", width, columns});
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const Sheet sheet(sheetPath);
    const auto layout = dravik::show::PlanStoryboard(1, std::atoi(width), {720, 576}, 1.0);
    int low = 255, high = 0;
    for (int y = 0; y < layout.thumbHeight; ++y) {
      for (int x = 3; x < layout.thumbWidth - 3; ++x) {
        const int g = sheet.At(layout.X(0) + x, layout.Y(0) + y).g;
        low = std::min(low, g);
        high = std::max(high, g);
      }
    }
    EXPECT_LE(high - low, 2) << width << ": from " << low << " to " << high;
  }
}

TEST(StoryboardE2E, TransitionsAreMarkedAndCanBeShownByTheirMiddleFrames) {
  const testpic::Rgb kRed{220, 30, 40}, kBlue{30, 40, 220}, kMark{0xC0, 0xC0, 0xC0};
  const std::string red = PlainBmp("red.bmp", 720, 576, kRed);
  const std::string blue = PlainBmp("blue.bmp", 720, 576, kBlue);
  const std::string list = TempPath("changes.txt");
  const std::string text = red + "\n" + blue + " transition=wipe-right\n" + red + " crossfade=0\n" + blue +
                           " transition=circle-open\n";
  testpic::WriteFile(list, std::vector<unsigned char>(text.begin(), text.end()));
  const auto layout = dravik::show::PlanStoryboard(4, 160, {720, 576}, 1.0);
  {
    const std::string sheetPath = TempPath("marked.png");
    const Finished finished = RunProgram({"--pal", "--storyboard", sheetPath, "--list", list});
    ASSERT_EQ(finished.status, 0) << finished.errors;
    const Sheet sheet(sheetPath);
    // A bar before the second and fourth thumbnails, none before the third.
    for (int index : {1, 2, 3}) {
      const testpic::Rgb gap = sheet.At(layout.X(index) - 2, layout.Y(index) + layout.thumbHeight / 2);
      EXPECT_TRUE(Near(gap, index == 2 ? kGap : kMark, 0)) << index << ": " << Text(gap);
    }
    EXPECT_TRUE(Near(sheet.At(layout.X(1) - 2, layout.Y(1) + 2), kGap, 0));
  }
  const std::string sheetPath = TempPath("changes.png");
  const Finished finished = RunProgram(
      {"--pal", "--softness", "0", "--storyboard", sheetPath, "--storyboard-transitions", "--list", list});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const Sheet sheet(sheetPath);
  const auto two = dravik::show::PlanStoryboard(2, 160, {720, 576}, 1.0);
  ASSERT_EQ(sheet.picture.width, two.sheetWidth);
  ASSERT_EQ(sheet.picture.height, two.sheetHeight);
  // Half way: the wipe's left half is the next picture; the disc holds it.
  ExpectThumbnail(sheet, 0, two, {{20, 64, kBlue, 3}, {140, 64, kRed, 3}});
  ExpectThumbnail(sheet, 1, two, {{80, 64, kBlue, 3}, {2, 2, kRed, 3}});
}

TEST(StoryboardE2E, RotatedAndTransparentPicturesAsTheStreamShowsThem) {
  const std::string sheetPath = TempPath("samples.png");
  const std::string stream = TempPath("samples.y4m");
  const Finished finished =
      RunProgram({"--pal", "-d", "0.04", "--background", "#102030", "--storyboard", sheetPath, "-o", stream,
                  kSamples + "/lighthouse.jpg", kSamples + "/badge.png"});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  // With -o the stream is written too.
  EXPECT_EQ(FramedFile(stream).Frames(), 2u);
  const Sheet sheet(sheetPath);
  const auto layout = dravik::show::PlanStoryboard(2, 160, {720, 576}, 1.0);
  // lighthouse.jpg, stored 320 x 240 with orientation 6, upright 240 x 320:
  // pillarboxed from frame x 144 to 575, thumbnail x 32 to 127.
  ExpectThumbnail(sheet, 0, layout,
                  {{10, 64, kBackground, 3},
                   {150, 64, kBackground, 3},
                   {36, 4, testpic::Rgb{126, 174, 230}, 12},
                   {36, 124, testpic::Rgb{60, 120, 50}, 12}});
  // badge.png: 200 x 200 letterboxed to 576 x 576 from frame x 72 (thumbnail
  // 16 to 143), its transparent corners on the background.
  ExpectThumbnail(sheet, 1, layout,
                  {{18, 2, kBackground, 3},
                   {80, 64, testpic::Rgb{250, 250, 250}, 4},
                   {80, 9, testpic::Rgb{200, 30, 60}, 12}});
}

// 0.02 s each at 25 frames a second: the blue picture ends within the red
// one's frame, is in no frame of the stream, and so not on the sheet.
TEST(StoryboardE2E, PicturesThatGetNoFrameAreLeftOff) {
  const testpic::Rgb kRed{220, 30, 40}, kBlue{30, 40, 220};
  const std::string red = PlainBmp("red.bmp", 720, 576, kRed);
  const std::string blue = PlainBmp("blue.bmp", 720, 576, kBlue);
  const std::string sheetPath = TempPath("no-frame.png");
  const Finished finished = RunProgram(
      {"-q", "--pal", "-d", "0.02", "--storyboard", sheetPath, "--storyboard-width", "16", red, blue, red});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  EXPECT_NE(finished.errors.find("warning: " + blue + " gets no frame"), std::string::npos)
      << finished.errors;
  const Sheet sheet(sheetPath);
  const auto layout = dravik::show::PlanStoryboard(2, 16, {720, 576}, 1.0);
  ASSERT_EQ(sheet.picture.width, layout.sheetWidth);
  ASSERT_EQ(sheet.picture.height, layout.sheetHeight);
  ExpectThumbnail(sheet, 0, layout, {{8, 6, kRed, 3}});
  ExpectThumbnail(sheet, 1, layout, {{8, 6, kRed, 3}});
}

TEST(StoryboardE2E, WithoutOutputOnlyTheSheet) {
  const std::string sheetPath = TempPath("only.png");
  const std::string out = TempPath("only-stdout");
  const Finished finished =
      RunProgram({"-d", "0.04", "--storyboard", sheetPath, kSamples + "/tiles.bmp"}, StdoutTo::File(out));
  ASSERT_EQ(finished.status, 0) << finished.errors;
  EXPECT_TRUE(FileExists(sheetPath));
  EXPECT_TRUE(ReadText(out).empty());
}

TEST(StoryboardE2E, WithTheStreamEachWarningIsSaidOnce) {
  const std::string tiles = kSamples + "/tiles.bmp";
  const std::string bad = Saved("not-a-picture.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'B', 'M', 'P'});
  // Listed twice: warned of twice, not once more for the stream's pass.
  const Finished finished =
      RunProgram({"-q", "--keep-going", "-d", "0.04", "--storyboard", TempPath("warned.png"), "-o",
                  TempPath("warned.y4m"), bad, tiles, bad});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  size_t warnings = 0;
  for (size_t at = finished.errors.find("warning: skipped"); at != std::string::npos;
       at = finished.errors.find("warning: skipped", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 2u) << finished.errors;
}

TEST(StoryboardE2E, RefusalsAndFailuresAreToldInWords) {
  const std::string tiles = kSamples + "/tiles.bmp";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* words;
  };
  const std::string missing = TempPath("no-such-folder") + "/sheet.png";
  const Case cases[] = {
      {{"--storyboard", tiles, tiles}, 2, "is the picture"},
      {{"--storyboard", "-", tiles}, 2, "file name"},
      {{"--storyboard-width", "8", "--storyboard", TempPath("w.png"), tiles}, 2, "16 to 2048"},
      {{"--storyboard", TempPath("same.y4m"), "-o", TempPath("same.y4m"), tiles}, 2, "files of their own"},
      {{"--storyboard", missing, tiles}, 1, "sheet.png"},
#ifndef _WIN32
      {{"--storyboard", "/dev/full", tiles}, 1, "the disk is full"},
#endif
  };
  for (const Case& c : cases) {
    const Finished finished = RunProgram(c.args);
    EXPECT_EQ(finished.status, c.status) << c.args[1];
    EXPECT_NE(finished.errors.find(c.words), std::string::npos) << finished.errors;
  }
  EXPECT_FALSE(FileExists(TempPath("w.png")));
}

#ifndef _WIN32
// A sheet cut short by a full disk (here a file size limit) is never left
// as a truncated PNG: an earlier sheet stays as it was.
TEST(StoryboardE2E, ASheetThatCannotBeWrittenWholeLeavesNoTruncatedFile) {
  const std::string sheet = Saved("earlier-sheet.png", {'o', 'l', 'd'});
  const std::string errors = TempPath("sheet-full.txt");
  const int status =
      std::system(("sh -c \"trap '' XFSZ; ulimit -f 2; exec '" DRAVIK_PROGRAM "' -q --storyboard '" + sheet +
                   "' '" + kSamples + "/tiles.bmp' '" + kSamples + "/badge.png'\" 2>'" + errors + "'")
                      .c_str());
  EXPECT_NE(status, 0);
  EXPECT_NE(ReadText(errors).find("the disk is full"), std::string::npos) << ReadText(errors);
  EXPECT_NE(ReadText(errors).find(sheet + " is left as it was"), std::string::npos) << ReadText(errors);
  EXPECT_EQ(ReadText(sheet), "old");
  EXPECT_TRUE(StagedBeside(sheet).empty());
}
#endif

}  // namespace
}  // namespace e2e
