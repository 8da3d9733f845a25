/*
 * Builds BMP files in memory, passes them to ReadBmp and checks the pixels or the refusal that
 * comes back. For uncompressed pictures, the file and the expected bytes come from the same colour
 * function of x and y, one through a testpic encoder and the other through BottomUpBgr. Run-length
 * files are written code by code over the shared palette kInks. Broken files are made by patching
 * header bytes, cutting the end or writing bad codes, and must raise PictureError.
 */
#include "show/picture/bmp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#  include <sys/resource.h>
#endif

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

// Copies the pixels into the vector type that the expected bytes have, so that gtest can compare
// the two.
std::vector<unsigned char> Plain(const PixelBytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

using testpic::Rgb;

// Halving x gives pairs of equal pixels, and y shifts the order by one colour a row: at width 5,
// row 0 takes colours 0 0 1 1 2 and row 1 takes 1 1 2 2 3. Four colours fit a 4-bit palette.
Rgb FourColours(int x, int y) {
  static const Rgb kColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
  return kColours[(x / 2 + y) % 4];
}
// A chessboard, so neighbouring bits of a 1-bit row differ. The dark colour has three different
// channels, so swapped red and blue would show.
Rgb TwoColours(int x, int y) {
  return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{10, 20, 30};
}

TEST(BmpReader, ReadsEveryDepthAndRowOrderIntoTheWritersLayout) {
  struct Case {
    int bits;
    testpic::Pattern pattern;
  };
  // A pattern may use no more colours than its depth can index: 2 at 1 bit, 16 at 4 bits. Distinct
  // fits 8 bits because the largest picture here has 7 x 3 = 21 pixels.
  const Case cases[] = {{1, TwoColours},
                        {4, FourColours},
                        {8, testpic::Distinct},
                        {24, testpic::Distinct},
                        {32, testpic::Distinct}};
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      // Widths 5 and 7 give padded rows at every depth.
      for (int width : {5, 7}) {
        const int height = 3;
        const auto file = testpic::BmpFile(width, height, c.bits, topDown, c.pattern);
        const Picture picture = ReadBmp(file.data(), file.size());
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        // The expected bytes do not depend on topDown: both row orders must come out the same.
        EXPECT_EQ(Plain(picture.bgr), testpic::BottomUpBgr(width, height, c.pattern))
            << c.bits << " bits, top_down " << topDown << ", width " << width;
      }
    }
  }
}

// biClrUsed 0 means a full palette of 256, but writers also leave it 0 for a
// shorter one that ends where the pixels begin.
TEST(BmpReader, ReadsAnEightBitFileWithSixteenColoursAndNoColourCount) {
  auto sixteen = [](int x, int y) {
    return Rgb{static_cast<unsigned char>(x * 30), static_cast<unsigned char>(y * 100), 7};
  };
  auto file = testpic::BmpFile(8, 2, 8, false, sixteen);
  // These two checks make sure the built file really has the short palette; without it, clearing
  // the count below would test nothing.
  ASSERT_EQ(file[10], 14 + 40 + 16 * 4);  // the pixels right after 16 entries
  ASSERT_EQ(file[46], 16);
  // A reader that took 0 as 256 entries would expect the palette to run to byte 54 + 1024 = 1078,
  // while the pixels begin at 118.
  file[46] = 0;  // biClrUsed
  const Picture picture = ReadBmp(file.data(), file.size());
  EXPECT_EQ(Plain(picture.bgr), testpic::BottomUpBgr(8, 2, sixteen));
}

// Within the rounding of a channel of `bits` bits.
void ExpectNear(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want, int slack,
                const std::string& what) {
  // Guards the loop, which indexes want by the size of got. A failed ASSERT leaves only this
  // helper, so the caller goes on to its next case.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], want[i], slack) << what << ", byte " << i;
  }
}

TEST(BmpReader, ReadsSixteenAndThirtyTwoBitPixelsThroughTheirMasks) {
  struct Case {
    const char* name;
    int bits;
    testpic::ChannelMasks masks;
    int headerSize;
    // Half a step of the coarsest channel: 5 bits have steps of 255 / 31, about 8.2, so 4; 4 bits
    // have steps of 17, so 8. Channels of 8 bits hold the byte itself, so 0.
    int slack;
  };
  // The last case has red in the lowest byte, so a reader that ignored the masks and assumed blue
  // first would swap the two.
  const Case cases[] = {
      {"16-bit 5-6-5", 16, {0xF800, 0x07E0, 0x001F, 0}, 40, 4},
      {"16-bit 5-5-5", 16, {0x7C00, 0x03E0, 0x001F, 0}, 40, 4},
      {"16-bit 4-4-4-4, alpha all 0", 16, {0x0F00, 0x00F0, 0x000F, 0}, 108, 8},
      {"32-bit in V5 order", 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, 124, 0},
  };
  for (const Case& c : cases) {
    const auto file = testpic::BitfieldsBmpFile(5, 3, c.bits, c.masks, c.headerSize, testpic::Distinct);
    const Picture picture = ReadBmp(file.data(), file.size());
    ExpectNear(Plain(picture.bgr), testpic::BottomUpBgr(5, 3, testpic::Distinct), c.slack, c.name);
  }
}

TEST(BmpReader, AnAlphaMaskBlendsOntoTheBackgroundAsPngAlphaDoes) {
  const Rgb background{0x20, 0x40, 0x60};
  const unsigned backgroundValue = 0x00604020u;  // 0x00BBGGRR
  // Runs from 0 at (0, 0) to 240 where x + 2y is 6; beyond that the cast wraps, 280 to 24 and 320
  // to 64. The picture thus mixes fully clear and partly clear pixels.
  auto opacity = [](int x, int y) { return static_cast<unsigned char>((x + 2 * y) * 40); };
  auto blended = [&](int x, int y) {
    const Rgb c = testpic::Distinct(x, y);
    const unsigned a = opacity(x, y);
    // Adding 127 rounds to the nearest: v 200 over b 32 at a 40 gives (8000 + 6880 + 127) / 255 =
    // 58.
    auto over = [a](unsigned v, unsigned b) {
      return static_cast<unsigned char>((v * a + b * (255 - a) + 127) / 255);
    };
    return Rgb{over(c.r, background.r), over(c.g, background.g), over(c.b, background.b)};
  };
  for (int headerSize : {108, 124}) {
    const auto file = testpic::BitfieldsBmpFile(5, 3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                                headerSize, testpic::Distinct, opacity);
    const Picture picture = ReadBmp(file.data(), file.size(), backgroundValue);
    // A slack of 1 allows the reader to round the blend differently.
    ExpectNear(Plain(picture.bgr), testpic::BottomUpBgr(5, 3, blended), 1,
               std::to_string(headerSize) + "-byte header");
  }
  // Every alpha 0 means the file does not use it.
  const auto clear = testpic::BitfieldsBmpFile(5, 3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                               124, testpic::Distinct, [](int, int) { return 0; });
  EXPECT_EQ(Plain(ReadBmp(clear.data(), clear.size(), backgroundValue).bgr),
            testpic::BottomUpBgr(5, 3, testpic::Distinct));
}

TEST(BmpReader, RefusesLyingAndTruncatedFilesWithoutReadingPastThem) {
  // A row of 6 pixels takes 18 bytes padded to 20, so the file has 54 + 4 x 20 = 134 bytes.
  const auto good = testpic::BmpFile(6, 4, 24, false, testpic::Distinct);
  auto huge = good;
  // Bytes 18 to 21 hold the width, low byte first. The 786432 bytes of pixels this asks for are
  // under the size limit, so only the file's length disproves them.
  huge[18] = 0x00;
  huge[19] = 0x00;
  huge[20] = 0x01;
  huge[21] = 0x00;  // width 65536
  auto enormous = good;
  // This asks for about 25.8 billion bytes, more than 32 bits can count. The expected reason is
  // the size limit, not the short file.
  enormous[18] = 0xFF;
  enormous[19] = 0xFF;
  enormous[20] = 0xFF;
  enormous[21] = 0x7F;  // width 2^31-1
  auto negativeWidth = good;
  // The top byte alone makes the width 0xFF000006, which is -16777210 as a signed number.
  negativeWidth[21] = 0xFF;
  auto badDepth = good;
  badDepth[28] = 12;
  auto compressed = good;
  compressed[30] = 4;  // a JPEG inside
  auto pixelsPastEnd = good;
  // Moves the start of the pixels to byte 240, past the end of the file.
  pixelsPastEnd[10] = 0xF0;
  const std::vector<unsigned char> shortHeader(good.begin(), good.begin() + 30);
  const std::vector<unsigned char> shortPixels(good.begin(), good.end() - 1);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"huge width", huge, "truncated"},
      {"enormous width", enormous, "1 GiB"},
      {"negative width", negativeWidth, "no pixels"},
      {"12 bits", badDepth, "12-bit"},
      {"compressed", compressed, "compressed"},
      {"pixels past the end", pixelsPastEnd, "truncated"},
      {"short header", shortHeader, "truncated"},
      {"short pixels", shortPixels, "truncated"},
  };
  for (const Case& c : cases) {
    try {
      ReadBmp(c.bytes.data(), c.bytes.size());
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << " accepted";
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

// The codes in the run-length tests are indices into this palette, so reordering it changes the
// expected pictures.
const std::vector<Rgb> kInks = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 250}};
// Not among kInks, so a gap can be told from a coded pixel. ReadBmp takes it as 0x302010, with red
// in the low byte.
const Rgb kBackground{0x10, 0x20, 0x30};

// Rows given from the top, as a picture is looked at.
std::vector<unsigned char> BottomUp(const std::vector<std::vector<Rgb>>& rows) {
  // Needs at least one row, and rows no shorter than the first, which sets the width.
  const int height = static_cast<int>(rows.size());
  return testpic::BottomUpBgr(static_cast<int>(rows[0].size()), height, [&](int x, int y) {
    return rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
  });
}

TEST(BmpReader, PixelsNoCodeReachesAreTheBackgroundWhateverTheMemoryHeldBefore) {
  // A picture's memory comes back to the next picture as it was left.
  ReleaseKeptPixelMemory();
  const unsigned char* earlier = nullptr;
  {
    // The same size as the picture read below, so that its block can serve again.
    Picture other = AllocatePicture(400, 300);
    std::fill(other.bgr.begin(), other.bgr.end(), 0xAB);
    // Kept only to compare addresses; the memory is not read through it.
    earlier = other.bgr.data();
  }
  // One run, then the picture's end: the rest is never coded.
  const auto file = testpic::RleBmpFile(400, 300, 8, kInks, {2, 1, 0, 1});
  const Picture picture = ReadBmp(file.data(), file.size(), 0x302010);
  // Shows that the old block, full of 0xAB, was really reused; on fresh memory the next check
  // would prove nothing about leftovers.
  EXPECT_EQ(picture.bgr.data(), earlier);
  EXPECT_EQ(Plain(picture.bgr), testpic::BottomUpBgr(400, 300, [](int x, int y) {
              return x < 2 && y == 299 ? kInks[1] : kBackground;
            }));
}

TEST(BmpReader, RunLengthRowsWithRunsLiteralsMovesAndGaps) {
  const Rgb R = kInks[0], G = kInks[1], B = kInks[2], W = kInks[3], _ = kBackground;
  struct Case {
    const char* name;
    int width, bits;
    std::vector<unsigned char> codes;
    std::vector<std::vector<Rgb>> rows;  // from the top
  };
  // In the first case the move starts at x 1 of the middle row, after the white pixel, and lands
  // at x 3 of the top row, where the two blues fill the width. What it jumps over stays
  // background.
  const Case cases[] = {
      {"RLE8",
       5,
       8,
       {2, 1, 0, 3, 2, 3, 0, 0,  // a run of green, three as they are (padded)
        0, 0,                    // the row's end
        1, 3, 0, 2, 2, 1,        // one white, then two right and one up
        2, 2, 0, 1},             // two blue, the picture's end
       {{_, _, _, B, B}, {W, _, _, _, _}, {G, G, B, W, R}}},
      {"RLE8 without the last code after a whole last row", 2, 8, {2, 0, 0, 0, 1, 3, 1, 2}, {{W, B}, {R, R}}},
      {"RLE4",
       5,
       4,
       {5, 0x12, 0, 0,                 // a run that takes its two colours in turn
        0, 5, 0x30, 0x12, 0x30, 0x00,  // five as they are, two to a byte, padded
        0, 1},
       {{W, R, G, B, W}, {G, B, G, B, G}}},
  };
  for (const Case& c : cases) {
    const auto file = testpic::RleBmpFile(c.width, static_cast<int>(c.rows.size()), c.bits, kInks, c.codes);
    const Picture picture = ReadBmp(file.data(), file.size(), 0x302010);
    ASSERT_EQ(picture.width, c.width) << c.name;
    EXPECT_EQ(Plain(picture.bgr), BottomUp(c.rows)) << c.name;
  }
}

TEST(BmpReader, ARunPastItsRowOrThePictureIsACorruptFile) {
  struct Case {
    const char* name;
    int height, bits;
    std::vector<unsigned char> codes;
    const char* reason;
  };
  // Pictures are 5 wide, so 4 + 2 or 3 + 3 pixels pass the row by one. In "codes end early" a
  // count of 2 lacks its colour; in "literal ends early" five 4-bit pixels need three bytes and
  // get one. The top-down file has valid codes, so only its negative height can be refused.
  const Case cases[] = {
      {"run past the row", 2, 8, {4, 1, 2, 1, 0, 1}, "a run passes the end of row 1"},
      {"literal past the row", 2, 8, {3, 1, 0, 3, 1, 1, 1, 0}, "pixels pass the end of row 1"},
      {"RLE4 run past the row", 2, 4, {6, 0x11, 0, 1}, "a run passes the end of row 1"},
      {"move past the right", 2, 8, {0, 2, 6, 0}, "a move passes the picture"},
      {"move past the top", 2, 8, {0, 2, 0, 3}, "a move passes the picture"},
      {"run after the last row", 1, 8, {0, 0, 1, 1}, "a run after the last row"},
      {"literal after the last row", 1, 8, {0, 0, 0, 3, 1, 1, 1, 0}, "pixels after the last row"},
      {"codes end early", 2, 8, {5, 1, 0, 0, 2}, "truncated RLE8 bitmap"},
      {"literal ends early", 2, 4, {0, 5, 0x11}, "truncated RLE4 bitmap"},
      {"top-down", -2, 8, {0, 1}, "bottom-up only"},
  };
  for (const Case& c : cases) {
    const auto file = testpic::RleBmpFile(5, c.height, c.bits, kInks, c.codes);
    try {
      ReadBmp(file.data(), file.size());
      ADD_FAILURE() << c.name << " accepted";
    } catch (const PictureError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
#ifndef _WIN32
  // Codes that fail are found before the pixels are allocated (about 1 GB
  // for these 18000 x 18000).
  const auto huge = testpic::RleBmpFile(18000, 18000, 8, kInks, {0, 0, 5, 1});
  // The peak memory of the process, which can only rise, so the difference below is the growth of
  // the peak during the read.
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_THROW(ReadBmp(huge.data(), huge.size()), PictureError);
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kilobytes";
#endif
  auto mismatch = testpic::RleBmpFile(5, 2, 8, kInks, {0, 1});
  // The codes are a valid end of picture, which leaves the disagreement between depth and
  // compression as the reason to refuse.
  mismatch[28] = 4;  // 4 bits a pixel, coded as RLE8
  EXPECT_THROW(ReadBmp(mismatch.data(), mismatch.size()), PictureError);
}

}  // namespace
}  // namespace dravik::show
