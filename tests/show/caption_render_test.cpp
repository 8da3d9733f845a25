// Text through libass: every script shaped and laid out, fonts found or
// replaced with a warning, letters kept their shape on non-square pixels.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/render.h"
#include "show/caption/text_painter.h"
#include "support/temp_dir.h"

namespace dravik::show {
namespace {

struct Extent {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return (left + right) / 2.0; }
};

// Where pieces of the colour (any colour when none) cover pixels.
Extent Covered(const Overlay& overlay, const uint8_t* bgr = nullptr) {
  Extent e;
  for (const OverlayPiece& piece : overlay.pieces) {
    if (bgr != nullptr && !std::equal(bgr, bgr + 3, piece.bgr)) continue;
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        if (piece.coverage[static_cast<size_t>(y) * piece.width + x] < 128) continue;
        e.left = std::min(e.left, piece.x + x), e.right = std::max(e.right, piece.x + x);
        e.top = std::min(e.top, piece.y + y), e.bottom = std::max(e.bottom, piece.y + y);
      }
    }
  }
  return e;
}

ResolvedStyle Plain() {
  CaptionStyle style;
  style.outline = 0.0;
  style.shadow = 0.0;
  style.size = 20.0;
  return Resolved(style);
}

// The overlay's coverage on a frame of width x height, the strongest piece
// at each pixel.
std::vector<uint8_t> Raster(const Overlay& overlay, int width, int height) {
  std::vector<uint8_t> raster(static_cast<size_t>(width) * height);
  for (const OverlayPiece& piece : overlay.pieces) {
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        uint8_t& at = raster[static_cast<size_t>(piece.y + y) * width + piece.x + x];
        at = std::max(at, piece.coverage[static_cast<size_t>(y) * piece.width + x]);
      }
    }
  }
  return raster;
}

// The first column from the left in which two rasters differ clearly (the
// antialiasing of a glyph may differ where its neighbour does).
int FirstDifferentColumn(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width,
                         int height) {
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (std::abs(a[static_cast<size_t>(y) * width + x] - b[static_cast<size_t>(y) * width + x]) > 96)
        return x;
    }
  }
  return width;
}

TEST(CaptionRender, RightToLeftScriptsJoinAndStartAtTheRight) {
  std::vector<std::string> warnings;
  TextPainter painter({640, 160}, 1.0, [&](const std::string& w) { warnings.push_back(w); });
  // Arabic "salam": joined it is narrower than its letters kept apart by
  // zero-width non-joiners.
  const std::string zwnj = "\xE2\x80\x8C";
  const Extent joined = Covered(painter.Caption("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", Plain()));
  const Extent apart = Covered(
      painter.Caption("\xD8\xB3" + zwnj + "\xD9\x84" + zwnj + "\xD8\xA7" + zwnj + "\xD9\x85", Plain()));
  ASSERT_GT(joined.Width(), 0);
  EXPECT_LT(joined.Width(), apart.Width());
  // Words that differ in their first letter only, laid out from the left
  // edge: in a right-to-left script the difference lies at the right end.
  ResolvedStyle left = Plain();
  left.anchor = 7;
  struct Pair {
    const char* script;
    std::string word, other;
    bool rightToLeft;
  };
  const Pair pairs[] = {
      {"Arabic", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD9\x85\xD9\x84\xD8\xA7\xD9\x85", true},
      {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "\xD7\x91\xD7\x9C\xD7\x95\xD7\x9D", true},
      {"Latin", "Salut", "Valut", false},
  };
  for (const Pair& p : pairs) {
    const Overlay word = painter.Caption(p.word, left);
    const Extent extent = Covered(word);
    const int first = FirstDifferentColumn(Raster(word, 640, 160),
                                           Raster(painter.Caption(p.other, left), 640, 160), 640, 160);
    if (p.rightToLeft) {
      EXPECT_GT(first, extent.left + extent.Width() / 2) << p.script << " starts at the right";
    } else {
      EXPECT_LE(first, extent.left + 2) << p.script << " starts at the left";
    }
  }
  EXPECT_TRUE(warnings.empty());
}

TEST(CaptionRender, EveryScriptIsDrawnAndAnEmojiNeverCrashes) {
  TextPainter painter({640, 160}, 1.0, [](const std::string&) {});
  struct Case {
    const char* name;
    std::string text, reversed;
  };
  // Glyphs that are really there differ when their order does; missing
  // ones would all be the same empty box.
  const Case cases[] = {
      {"Latin with accents", "\xC3\x89t\xC3\xA9 \xC3\xA0 l'\xC3\xAEle",
       "\xC3\xAEle l'\xC3\xA0 \xC3\xA9t\xC3\xA9"},
      {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE", "\xE0\xA4\xAE\xE0\xA4\xA8"},
      {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE5\xA5\xBD\xE4\xBD\xA0"},
      {"Japanese", "\xE3\x81\x93\xE3\x82\x93", "\xE3\x82\x93\xE3\x81\x93"},
  };
  for (const Case& c : cases) {
    const Overlay a = painter.Caption(c.text, Plain());
    const Overlay b = painter.Caption(c.reversed, Plain());
    ASSERT_FALSE(a.Empty()) << c.name;
    ASSERT_FALSE(b.Empty()) << c.name;
    EXPECT_NE(a.pieces.back().coverage, b.pieces.back().coverage) << c.name;
  }
  // Drawn in colour, as a box, or not at all: never a fault.
  const Overlay emoji = painter.Caption("\xF0\x9F\x98\x80 ok", Plain());
  EXPECT_FALSE(emoji.Empty());
}

TEST(CaptionRender, LettersKeepTheirShapeOnWidePixels) {
  // 720 x 576 at 16:9: each pixel 118/81 as wide as high.
  const double wide = 118.0 / 81.0;
  TextPainter square({720, 576}, 1.0, [](const std::string&) {});
  TextPainter dvd({720, 576}, wide, [](const std::string&) {});
  const Extent o = Covered(square.Caption("O", Plain()));
  const Extent d = Covered(dvd.Caption("O", Plain()));
  EXPECT_NEAR(d.Height(), o.Height(), 1);
  EXPECT_NEAR(d.Width() * wide, o.Width(), 0.06 * o.Width());
}

// A font file fontconfig knows, for the test to copy.
std::string FontFileOf(const char* family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcChar8* file = nullptr;
  std::string path;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return path;
}

TEST(CaptionRender, MissingFamiliesFallBackWithAWarningAndFontFilesAreUsed) {
  std::vector<std::string> warnings;
  TextPainter painter({640, 160}, 1.0, [&](const std::string& w) { warnings.push_back(w); });
  ResolvedStyle style = Plain();
  const Overlay sans = painter.Caption("Harbour", style);
  style.font = "No Such Family Anywhere";
  const Overlay missing = painter.Caption("Harbour", style);
  painter.Caption("Harbour", style);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("No Such Family Anywhere is not installed: DejaVu Sans"), std::string::npos);
  EXPECT_EQ(missing.pieces.back().coverage, sans.pieces.back().coverage);

  const std::string serif = FontFileOf("DejaVu Serif");
  ASSERT_FALSE(serif.empty());
  dravik::test::TempDir dir;
  dravik::test::WriteFileBytes(dir.File("title.ttf"), dravik::test::ReadFileBytes(serif));
  style.font = dir.File("title.ttf");
  const Overlay fromFile = painter.Caption("Harbour", style);
  ASSERT_FALSE(fromFile.Empty());
  EXPECT_NE(fromFile.pieces.back().coverage, sans.pieces.back().coverage);
  style.font = dir.File("none.ttf");
  EXPECT_THROW(painter.Caption("Harbour", style), CaptionError);
}

TEST(CaptionRender, CoverRowFollowsCoverageAndOpacity) {
  const uint8_t colour[3] = {255, 128, 0};
  struct Case {
    uint8_t coverage;
    int opacity;
    uint8_t background;
    uint8_t expected[3];
  };
  const Case cases[] = {
      {255, 255, 10, {255, 128, 0}},  // fully covered: the colour
      {0, 255, 10, {10, 10, 10}},     // not covered: untouched
      {255, 0, 10, {10, 10, 10}},     // transparent
      {128, 255, 0, {128, 65, 0}},    // half
  };
  for (const Case& c : cases) {
    uint8_t pixel[4] = {c.background, c.background, c.background, 77};
    render::Cover(pixel, &c.coverage, 1, colour, c.opacity);
    EXPECT_EQ(pixel[0], c.expected[0]);
    EXPECT_EQ(pixel[1], c.expected[1]);
    EXPECT_EQ(pixel[2], c.expected[2]);
    EXPECT_EQ(pixel[3], 77) << "nothing past the row";
  }
}

}  // namespace
}  // namespace dravik::show
