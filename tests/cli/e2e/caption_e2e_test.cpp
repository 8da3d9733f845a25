// Captions, title cards and subtitles through the program: where text lands,
// in which colour, over which frames, and how it fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "fixtures.h"
#include "program.h"
#include "show/picture/load_picture.h"
#include "show/storyboard.h"
#include "support/encoded_pictures.h"

namespace e2e {
namespace {

// Runs the program on small generated pictures and measures the text in the decoded stream. Each
// test writes its inputs to temporary files, runs the program, and reads the result back as a
// Stream. Text is found as the box of pixels that differ from a known plain colour, so the
// pictures are of one flat colour. Most tests go through RunText, whose fixed rate of 25 frames a
// second turns times into frame numbers. The Windows build compiles a single test instead, which
// expects text to be refused.
const testpic::Rgb kGrey{80, 80, 80};
const testpic::Rgb kBlack{0, 0, 0};

// The stream is a temporary, closed at the end of its statement, so the text is on disk before a
// program run opens the path. Binary mode keeps "\n" as one byte on Windows too.
std::string Written(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

#ifdef _WIN32

TEST(CaptionE2E, TheWindowsBuildRefusesTextNamingTheLinuxBuild) {
  const std::string grey = PlainBmp("grey.bmp", 64, 48, kGrey);
  const std::string list = Written("titles.txt", "title \"Hello\" 1\n");
  // Four ways of asking for text, each starting with its option so that args[0] can label a
  // failure. The test writes no s.srt, yet the message must still name the Linux build.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--caption", "Hi", grey},
                                               {"--title", "Hi", grey},
                                               {"--subtitles", "s.srt", grey},
                                               {"--list", list}}) {
    std::vector<std::string> full = {"-q", "-o", TempPath("never.y4m")};
    full.insert(full.end(), args.begin(), args.end());
    const Finished finished = RunProgram(full);
    EXPECT_EQ(finished.status, 2) << args[0];
    EXPECT_NE(finished.errors.find("Linux build"), std::string::npos) << finished.errors;
    // The four runs share this path, so a file left by one of them would fail the runs after it as
    // well.
    EXPECT_FALSE(FileExists(TempPath("never.y4m")));
  }
}

#else

// 320 x 240 at 25 frames a second.
Stream RunText(std::vector<std::string> args, const std::string& name = "text.y4m") {
  const std::string out = TempPath(name);
  // The fixed options go in front, so the pictures and lists that a test passes come after them on
  // the command line.
  args.insert(args.begin(), {"-q", "--fps", "25", "--size", "320x240", "-o", out});
  const Finished finished = RunProgram(args);
  // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded here
  // and the stream is still read.
  EXPECT_EQ(finished.status, 0) << finished.errors;
  return FramedFile(out);
}

// Starts inside out, so that the first pixel found sets all four edges through min and max: a
// single pixel at 7,9 gives left 7, top 9, right 7, bottom 9. If nothing is found the edges keep
// their starting values, so check Empty before using them.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  // Testing one edge is enough, because a pixel that was found has an x of at least 0.
  bool Empty() const { return right < 0; }
};

// The pixels of frame that are not the plain colour.
Box TextBox(const Stream& stream, size_t frame, YCbCr plain) {
  Box box;
  for (int y = 0; y < stream.Height(); ++y) {
    for (int x = 0; x < stream.Width(); ++x) {
      // The tolerance of 4 keeps small coding differences out of the box. Text edges that blend
      // almost wholly into the plain colour are left out too.
      if (Near(stream.At(frame, x, y), plain, 4)) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(CaptionE2E, ACaptionLandsWhereAskedInItsColourOverItsPicturesFramesOnly) {
  const std::string grey = PlainBmp("grey.bmp", 320, 240, kGrey);
  // The doubled backslash puts a backslash and an n into the file, inside the quoted caption,
  // while the plain \n ends a line of the list. One second for each picture gives frames 0 to 24,
  // 25 to 49 and 50 to 74.
  const std::string list = Written(
      "captions.txt", grey + " 1 caption=\"HH\\nHH\" caption-style=position=top-left,colour=#FF0000\n" +
                          grey + " 1\n" + grey + " 1 caption=\"H\"\n");
  const YCbCr plain = YcbcrOf(kGrey);
  const YCbCr red = YcbcrOf({255, 0, 0});
  for (const char* shadow : {"0", "30"}) {
    // Size and margin are percentages of the frame's height: 10 of 240 rows is 24 pixels, 5 is 12.
    const Stream stream = RunText(
        {"--caption-style", std::string("size=10,margin=5,outline=0,shadow=") + shadow, "--list", list});
    ASSERT_EQ(stream.Frames(), 75u);
    const Box box = TextBox(stream, 0, plain);
    ASSERT_FALSE(box.Empty());
    // Two lines of 24-pixel text from the top-left margin of 12 pixels;
    // a shadow reaches a few pixels further right and down.
    const int slack = shadow[0] == '0' ? 0 : 10;
    EXPECT_GE(box.left, 10) << shadow;
    EXPECT_GE(box.top, 10) << shadow;
    EXPECT_LT(box.right, 80 + slack) << shadow;
    EXPECT_LT(box.bottom, 70 + slack) << shadow;
    // One line of 24-pixel text could not span more than 30 rows, so this fails if the line break
    // is lost.
    EXPECT_GT(box.bottom - box.top, 30) << "two lines";
    // One nearly pure red pixel is enough, and both loops stop at it. Pixels at the letters' edges
    // are blends with the grey.
    bool sawRed = false;
    for (int y = box.top; y <= box.bottom && !sawRed; ++y) {
      for (int x = box.left; x <= box.right && !sawRed; ++x) sawRed = Near(stream.At(0, x, y), red, 6);
    }
    EXPECT_TRUE(sawRed);
    // The same caption on every frame of its picture, none on the next;
    // the third picture's stands at the bottom, in white.
    EXPECT_EQ(TextBox(stream, 24, plain).bottom, box.bottom);
    // Frames 25 and 49 are the first and last of the second picture, so a caption that runs one
    // frame over, or starts one early, is caught.
    EXPECT_TRUE(TextBox(stream, 25, plain).Empty());
    EXPECT_TRUE(TextBox(stream, 49, plain).Empty());
    const Box third = TextBox(stream, 50, plain);
    EXPECT_GT(third.top, 180);
    // An empty box would pass the check on its top, which is then 1 << 30. These loops would then
    // visit nothing, brightest would stay 0, and the check for white would fail.
    int brightest = 0;
    for (int y = third.top; y <= third.bottom; ++y) {
      for (int x = third.left; x <= third.right; ++x) brightest = std::max(brightest, stream.At(50, x, y).y);
    }
    EXPECT_GE(brightest, YcbcrOf({255, 255, 255}).y - 3);
  }
}

// Takes the fade's weight in each frame from a pixel without text, then checks that a caption
// pixel has faded by the same weight. The second picture is black and has no caption, so both
// pixels fade towards the same value.
TEST(CaptionE2E, ACaptionFadesWithItsPictureByTheTransitionsWeights) {
  const testpic::Rgb lightGrey{160, 160, 160};
  const std::string a = PlainBmp("a.bmp", 320, 240, lightGrey);
  const std::string b = PlainBmp("b.bmp", 320, 240, kBlack);
  const std::string list = Written("fade.txt", a + " 2 caption=\"IIIIIIII\"\n" + b + " 2\n");
  const Stream stream = RunText(
      {"--crossfade", "1", "--caption-style", "size=20,outline=0,shadow=0,colour=#FFFFFF", "--list", list});
  ASSERT_EQ(stream.Frames(), 100u);
  const Box box = TextBox(stream, 0, YcbcrOf(lightGrey));
  ASSERT_FALSE(box.Empty());
  // The brightest pixel of the caption, and a pixel of the picture alone.
  int cx = box.left, cy = box.top;
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x) {
      // Both assignments belong to the if, joined by the comma. The brightest pixel lies inside a
      // stroke, where the caption covers the picture most fully.
      if (stream.At(0, x, y).y > stream.At(0, cx, cy).y) cx = x, cy = y;
    }
  }
  // Frame 0 comes before the fade, so these are the values at full weight. The pixel at 5,5 is in
  // the corner, away from the caption.
  const double captionA = stream.At(0, cx, cy).y, pictureA = stream.At(0, 5, 5).y;
  const double black = YcbcrOf(kBlack).y;
  int between = 0;
  for (size_t f = 0; f < stream.Frames(); ++f) {
    // Black is subtracted because its luma need not be 0. With black at 16, picture at 150 and
    // caption at 230, a corner pixel of 83 gives weight 67 / 134 = 0.5, and the caption pixel
    // should be 16 + 0.5 * 214 = 123.
    const double weight = (stream.At(f, 5, 5).y - black) / (pictureA - black);
    between += weight > 0.2 && weight < 0.8;
    const double expected = black + weight * (captionA - black);
    EXPECT_NEAR(stream.At(f, cx, cy).y, expected, 3.0) << "frame " << f << " weight " << weight;
  }
  // A hard cut has weights of 1 and 0 alone and would satisfy the loop above, so some frames must
  // lie well inside the fade.
  EXPECT_GT(between, 5);
}

TEST(CaptionE2E, ACaptionMovesWithItsPictureWhenAPushMovesIt) {
  // Both pictures are the same grey, so the moving edge between them does not show and TextBox
  // finds the caption alone.
  const std::string a = PlainBmp("a.bmp", 320, 240, kGrey);
  const std::string b = PlainBmp("b.bmp", 320, 240, kGrey);
  const std::string list = Written("push.txt", a + " 2 caption=\"HH\"\n" + b + " 2\n");
  const Stream stream = RunText(
      {"--transition", "push-left", "--transition-time", "1", "--caption-style", "shadow=0", "--list", list});
  const YCbCr plain = YcbcrOf(kGrey);
  const Box still = TextBox(stream, 0, plain);
  ASSERT_FALSE(still.Empty());
  // The change spans frames 38 to 62; at its middle the first picture has
  // moved half the frame to the left, its caption with it.
  const Box moved = TextBox(stream, 50, plain);
  ASSERT_FALSE(moved.Empty());
  // The push covers 320 pixels in 25 frames, about 13 a frame, so 14 allows for one frame's step.
  // A box cannot start left of 0, so the resting caption must start at 146 or further right.
  // Longer or larger text would be cut at the frame's edge and fail here.
  EXPECT_NEAR(moved.left, still.left - 160, 14);
  EXPECT_EQ(moved.top, still.top);
}

TEST(CaptionE2E, TitleCardsTakeExactlyTheirTimeOnTheirColour) {
  const std::string grey = PlainBmp("grey.bmp", 160, 120, kGrey);
  const std::string list =
      Written("titles.txt", "title \"Our summer\" 2 background=#102030\n" + grey + " 1\ntitle \"Fin\" 0.5\n");
  for (const bool moving : {false, true}) {
    std::vector<std::string> args = {"--background", "#000000", "--list", list, "--end-title", "The end"};
    // A fade at the start makes this a moving show, and the same checks must hold for both kinds.
    // The fade lasts 10 frames, so it is over by frame 20, the first one examined.
    if (moving) args.insert(args.begin(), {"--fade-in", "0.4"});
    const Stream stream = RunText(args, moving ? "moving.y4m" : "still.y4m");
    // The half-second card is 12.5 frames, rounded up to 13. The end title has no time of its own
    // and lasts 125 frames, 5 seconds.
    ASSERT_EQ(stream.Frames(), 50u + 25 + 13 + 125);
    const YCbCr card = YcbcrOf({0x10, 0x20, 0x30});
    // Opposite corners are probed, the second on frame 49, the card's last. Frame 50 must already
    // be the picture.
    EXPECT_TRUE(Near(stream.At(20, 0, 0), card, 2));
    EXPECT_TRUE(Near(stream.At(49, 319, 239), card, 2));
    EXPECT_FALSE(Near(stream.At(50, 160, 120), card, 2));
    const Box text = TextBox(stream, 49, card);
    ASSERT_FALSE(text.Empty());
    // In the middle of the frame.
    EXPECT_NEAR((text.left + text.right) / 2.0, 160, 8);
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 120, 12);
    // The cards without a colour of their own take the show's background.
    EXPECT_TRUE(Near(stream.At(80, 0, 0), YcbcrOf(kBlack), 2));
    // "Fin" covers frames 75 to 87 and the end title 88 to 212, so 80 and 200 fall inside them.
    EXPECT_FALSE(TextBox(stream, 80, YcbcrOf(kBlack)).Empty());
    EXPECT_FALSE(TextBox(stream, 200, YcbcrOf(kBlack)).Empty());
  }
}

TEST(CaptionE2E, SubtitlesFollowTheShowsClockToTheFrame) {
  const std::string grey = PlainBmp("grey.bmp", 320, 240, kGrey);
  // The cues overlap from 1.8 to 2 seconds, which gives three stretches to check: the first alone,
  // both, and the second alone.
  const std::string srt = Written("cues.srt",
                                  "1\n00:00:01,500 --> 00:00:02,000\nFirst\n\n"
                                  "2\n00:00:01,800 --> 00:00:03,000\nSecond, overlapping\n");
  const YCbCr plain = YcbcrOf(kGrey);
  for (const bool moving : {false, true}) {
    std::vector<std::string> args = {"--subtitles", srt, grey + "@2", grey + "@2"};
    // The crossfade is between two equal greys, so the plain colour holds throughout, and the show
    // must keep its 100 frames.
    if (moving) args.insert(args.begin(), {"--crossfade", "0.5"});
    const Stream stream = RunText(args, moving ? "moving.y4m" : "still.y4m");
    ASSERT_EQ(stream.Frames(), 100u);
    // 1.5 s is frame round(37.5) = 38; 2 s frame 50; 1.8 s frame 45.
    EXPECT_TRUE(TextBox(stream, 37, plain).Empty()) << moving;
    const Box one = TextBox(stream, 38, plain);
    ASSERT_FALSE(one.Empty()) << moving;
    EXPECT_EQ(TextBox(stream, 44, plain).top, one.top);
    const Box two = TextBox(stream, 45, plain);
    EXPECT_LT(two.top, one.top - 10) << "the overlapping cue stacks above";
    // The first cue ends; the second keeps its place.
    EXPECT_EQ(TextBox(stream, 50, plain).top, two.top);
    // With the lower cue gone the box's bottom edge moves up, while its top edge, checked just
    // before, stays.
    EXPECT_LT(TextBox(stream, 50, plain).bottom, two.bottom - 10);
    // 3 s * 25 = 75: a cue's end is the first frame without it, so 74 still has text.
    EXPECT_FALSE(TextBox(stream, 74, plain).Empty());
    EXPECT_TRUE(TextBox(stream, 75, plain).Empty());
  }
}

TEST(CaptionE2E, ASkippedPicturesTimeKeepsItsSubtitles) {
  const std::string grey = PlainBmp("grey.bmp", 320, 240, kGrey);
  const std::string srt = Written("skip.srt", "1\n00:00:00,000 --> 00:00:02,500\nStill here\n");
  const std::string out = TempPath("skipped.y4m");
  // The background #505050 is 80, 80, 80, the same as kGrey, so one plain colour serves for the
  // skipped pictures and for the one that is shown.
  const Finished finished = RunProgram(
      {"-q", "--fps", "25", "--size", "320x240", "--keep-going", "--background", "#505050", "--subtitles",
       srt, "-o", out, TempPath("missing.bmp") + "@1", grey + "@1", TempPath("missing2.bmp") + "@1"});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const Stream stream = FramedFile(out);
  // The missing pictures keep their second each: frames 0 to 24 and 50 to 74 are background, 25 to
  // 49 the picture.
  ASSERT_EQ(stream.Frames(), 75u);
  // The cue ends at 2.5 s, frame 63: on the backgrounds of both skipped
  // pictures and the picture between them.
  for (size_t frame : {0, 30, 62}) EXPECT_FALSE(TextBox(stream, frame, YcbcrOf(kGrey)).Empty()) << frame;
  EXPECT_TRUE(TextBox(stream, 63, YcbcrOf(kGrey)).Empty());
}

TEST(CaptionE2E, AssFilesKeepTheirStylesAndBadFilesAreRefusedWithTheLine) {
  const std::string grey = PlainBmp("grey.bmp", 320, 240, kGrey);
  // PlayResX and PlayResY equal the frame size, so the font size of 40 and the margins of 10 are
  // frame pixels. Alignment 8 is top centre. Colours are written alpha, blue, green, red, so
  // &H000000FF is opaque red.
  const std::string ass =
      Written("styled.ass",
              "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
              "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
              "Bold, Italic, "
              "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
              "Alignment, MarginL, "
              "MarginR, MarginV, Encoding\n"
              "Style: Top,DejaVu "
              "Sans,40,&H000000FF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,8,10,10,10,1\n"
              "\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
              "Dialogue: 0,0:00:00.00,0:00:01.00,Top,,0,0,0,,IIII\n");
  const Stream stream = RunText({"--subtitles", ass, grey + "@2"});
  const Box box = TextBox(stream, 10, YcbcrOf(kGrey));
  ASSERT_FALSE(box.Empty());
  EXPECT_LT(box.bottom, 80);
  // Cr is the red-difference channel. Grey sits at its middle, 128, and red is far above it, so
  // the maximum finds the style's colour.
  int reddest = 0;
  for (int y = box.top; y <= box.bottom; ++y) {
    for (int x = box.left; x <= box.right; ++x) reddest = std::max(reddest, stream.At(10, x, y).cr);
  }
  EXPECT_GT(reddest, 200) << "red, as its style says";
  EXPECT_TRUE(TextBox(stream, 25, YcbcrOf(kGrey)).Empty());

  const std::string bad = Written("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n\n2\n00:00:03 --> 4\n");
  const std::string out = TempPath("refused.y4m");
  const Finished finished = RunProgram({"-q", "-o", out, "--subtitles", bad, grey});
  EXPECT_EQ(finished.status, 2);
  EXPECT_NE(finished.errors.find("bad.srt line 6: a time cannot be read"), std::string::npos)
      << finished.errors;
  EXPECT_FALSE(FileExists(out));
}

std::vector<unsigned char> FileBytes(const std::string& path) {
  return testpic::ReadFile(path);
}

TEST(CaptionE2E, CaptionsFromThePicturesDateDescriptionAndName) {
  if (std::system("exiftool -ver > /dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
  // This file's name, without its extension, is itself one of the expected captions below, so the
  // two must change together.
  const std::string dated = Saved("harbour-at-dawn.jpg", testpic::JpegFile(320, 240, Plain(kGrey)));
  const std::string titled = Saved("titled.jpg", testpic::JpegFile(320, 240, Plain(kGrey)));
  // The single quotes keep spaces and, in the next command, the & from the shell. \xC3\xA9 is é in
  // UTF-8; a hex digit straight after it would be read as part of the escape.
  ASSERT_EQ(std::system(("exiftool -q -overwrite_original '-DateTimeOriginal=2024:07:14 06:30:00' "
                         "'-ImageDescription=Caf\xC3\xA9 at dawn' '" +
                         dated + "'")
                            .c_str()),
            0);
  ASSERT_EQ(
      std::system(("exiftool -q -overwrite_original '-XMP-dc:Title=Fish & chips' '" + titled + "'").c_str()),
      0);
  // same is the text which, given with --caption, must produce the same video as the options in
  // from.
  struct Case {
    std::vector<std::string> from;
    std::string picture, same;
  };
  const Case cases[] = {
      {{"--caption-from", "date", "--date-format", "%d.%m.%Y %H:%M"}, dated, "14.07.2024 06:30"},
      {{"--caption-from", "date"}, dated, "2024-07-14"},
      {{"--caption-from", "description"}, dated, "Caf\xC3\xA9 at dawn"},
      {{"--caption-from", "description"}, titled, "Fish & chips"},
      {{"--caption-from", "name"}, dated, "harbour-at-dawn"},
  };
  int run = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = c.from;
    args.push_back(c.picture + "@0.2");
    const std::string from = TempPath("from" + std::to_string(run) + ".y4m");
    // The number is raised in the second name, so both files of a case carry the same one.
    const std::string given = TempPath("given" + std::to_string(run++) + ".y4m");
    args.insert(args.begin(), {"-q", "-o", from});
    ASSERT_EQ(RunProgram(args).status, 0);
    ASSERT_EQ(RunProgram({"-q", "-o", given, "--caption", c.same, c.picture + "@0.2"}).status, 0);
    const Stream stream = FramedFile(from);
    EXPECT_FALSE(TextBox(stream, 0, YcbcrOf(kGrey)).Empty()) << c.same;
    EXPECT_TRUE(FileBytes(from) == FileBytes(given)) << c.from[1] << ": " << c.same;
  }
  // A picture without the field has no caption.
  const std::string plain = TempPath("plain.y4m");
  const std::string none = TempPath("none.y4m");
  ASSERT_EQ(RunProgram({"-q", "-o", plain, "--caption-from", "date", titled + "@0.2"}).status, 0);
  ASSERT_EQ(RunProgram({"-q", "-o", none, titled + "@0.2"}).status, 0);
  EXPECT_TRUE(FileBytes(plain) == FileBytes(none));
}

TEST(CaptionE2E, TheStoryboardShowsEachPicturesCaptionAsTheStreamDoes) {
  const std::string grey = PlainBmp("grey.bmp", 320, 240, kGrey);
  const std::string list =
      Written("board.txt", grey + " caption=\"HH\" caption-style=size=30,position=top-left\n" + grey +
                               "\ntitle \"T\" 1 background=#0000FF\n");
  const std::string sheet = TempPath("sheet.png");
  const Finished finished =
      RunProgram({"-q", "--size", "320x240", "--storyboard", sheet, "--storyboard-width", "160",
                  "--caption-style", "colour=#FF0000,outline=0,shadow=0,size=30", "--list", list});
  ASSERT_EQ(finished.status, 0) << finished.errors;
  const dravik::show::Picture picture = dravik::show::LoadPicture(sheet, {});
  // The program's own layout function gives the positions, so its arguments must match the run:
  // three entries in the list, thumbnails 160 wide, a 320 x 240 frame.
  const auto layout = dravik::show::PlanStoryboard(3, 160, {320, 240}, 1.0);
  ASSERT_EQ(picture.width, layout.sheetWidth);
  ASSERT_EQ(picture.height, layout.sheetHeight);
  auto redPixels = [&](int index) {
    int count = 0;
    for (int y = layout.Y(index); y < layout.Y(index) + layout.thumbHeight; ++y) {
      for (int x = layout.X(index); x < layout.X(index) + layout.thumbWidth; ++x) {
        // Rows are stored bottom up and pixels as blue, green, red: in a sheet 200 rows high, y 0
        // is row 199.
        const unsigned char* p =
            &picture.bgr[(static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3];
        // Grey at 80 fails the test for red, and the title card's blue background fails the test
        // for blue, so what is counted is text.
        count += p[2] > 180 && p[1] < 90 && p[0] < 90;
      }
    }
    return count;
  };
  EXPECT_GT(redPixels(0), 50);
  // Zero also shows that the first caption does not spill into its neighbour.
  EXPECT_EQ(redPixels(1), 0);
  EXPECT_GT(redPixels(2), 5) << "the title card's text, in the caption colour";
}

#endif

}  // namespace
}  // namespace e2e
