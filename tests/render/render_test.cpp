// What a rendered frame shows: the picture where the window covers it, the
// background exactly elsewhere, the letterbox fit for the whole picture,
// halvings for strong shrinks; blends; refusals that write nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Dravik.h"
#include "render/render.h"
#include "render_test_util.h"

namespace dravik::show::render {
namespace {

using test::ColourBytes;
using test::Image;
using test::NoisyImage;

constexpr uint32_t kBackground = 0x00305070;  // B 0x30, G 0x50, R 0x70

bool IsBackground(const Image& canvas, int x, int y, uint32_t colour = kBackground) {
  return std::memcmp(canvas.At(x, y), ColourBytes(colour).data(), 3) == 0;
}

Image Render(const PreparedPicture& prepared, const Window& window, const FrameGeometry& frame,
             uint32_t background = kBackground) {
  // The 0xEE filling differs from each byte of kBackground, so a pixel the renderer failed to
  // write does not pass for background.
  Image canvas(frame.width, frame.height, 0xEE);
  EXPECT_TRUE(RenderWindow(prepared, window, frame, background, canvas.AsCanvas()));
  return canvas;
}

TEST(Geometry, WholePictureIsTheSmallestCentredWindowOfTheDisplayShape) {
  struct Case {
    int width, height;
    FrameGeometry frame;
    Window expected;
  };
  // The window keeps the side that limits the fit and extends the other. In the first case the
  // display shape is 720 / 576 = 1.25, narrower than the picture, so the width stays 1920, the
  // height becomes 1920 / 1.25 = 1536, and y is -228 to centre it.
  const Case cases[] = {
      {1920, 1080, {720, 576, 1.0}, {0, (1080 - 1536) / 2.0, 1920, 1536}},
      {1080, 1920, {720, 576, 1.0}, {(1080 - 2400) / 2.0, 0, 2400, 1920}},
      {720, 576, {720, 576, 1.0}, {0, 0, 720, 576}},
      {200, 100, {100, 100, 2.0}, {0, 0, 200, 100}},
      {100, 100, {100, 100, 2.0}, {-50, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    const Window w = WholeWindow(c.width, c.height, DisplayShape(c.frame));
    EXPECT_DOUBLE_EQ(w.x, c.expected.x);
    EXPECT_DOUBLE_EQ(w.y, c.expected.y);
    EXPECT_DOUBLE_EQ(w.width, c.expected.width);
    EXPECT_DOUBLE_EQ(w.height, c.expected.height);
    EXPECT_DOUBLE_EQ(w.width / w.height, DisplayShape(c.frame));
  }
}

TEST(Geometry, AWindowOfThePictureAtItsSizeCopiesItAndWholeStepsShiftIt) {
  const Image picture = NoisyImage(37, 23, 1);
  const PreparedPicture prepared = Prepare(picture.View());
  const FrameGeometry frame{37, 23, 1.0};
  EXPECT_EQ(Render(prepared, {0, 0, 37, 23}, frame).bgr, picture.bgr);
  // Frame pixel (x, y) shows picture pixel (x + 3, y - 2), so the top two rows and the last three
  // columns are background. With no scaling and whole steps the bytes must match exactly, with no
  // softening from the filter.
  const Image shifted = Render(prepared, {3, -2, 37, 23}, frame);
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      const bool inside = x + 3 < 37 && y - 2 >= 0;
      if (inside) {
        ASSERT_EQ(std::memcmp(shifted.At(x, y), picture.At(x + 3, y - 2), 3), 0) << x << "," << y;
      } else {
        ASSERT_TRUE(IsBackground(shifted, x, y)) << x << "," << y;
      }
    }
  }
}

// Rows (or columns) of the canvas that are wholly background.
int BackgroundRows(const Image& canvas, bool columns) {
  int count = 0;
  const int lines = columns ? canvas.width : canvas.height;
  const int along = columns ? canvas.height : canvas.width;
  // The inner loop stops at the first pixel that differs, and the bool then adds 1 or 0 to the
  // count.
  for (int i = 0; i < lines; ++i) {
    bool all = true;
    for (int j = 0; j < along && all; ++j)
      all = columns ? IsBackground(canvas, i, j) : IsBackground(canvas, j, i);
    count += all;
  }
  return count;
}

// A positive biHeight means the bottom row comes first, the order in which Image keeps its bytes.
// The zeroed fields leave the data uncompressed, and 24 bits match its three bytes per pixel.
BITMAPINFOHEADER HeaderOf(int width, int height) {
  BITMAPINFOHEADER header;
  std::memset(&header, 0, sizeof header);
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  return header;
}

// A smooth picture, so two good resamplers agree closely.
Image Gradient(int width, int height) {
  // Both sides must be at least 2, as the ramps divide by width - 1 and height - 1. The sine term
  // stays between 28 and 228, so the cast cannot wrap.
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = image.At(x, y);
      p[0] = static_cast<unsigned char>(255 * x / (width - 1));
      p[1] = static_cast<unsigned char>(255 * y / (height - 1));
      p[2] = static_cast<unsigned char>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
    }
  }
  return image;
}

TEST(Geometry, TheWholePictureLooksAsTheLetterboxFitAndItsBarsAreExactlyTheBackground) {
  struct Case {
    int width, height;
    FrameGeometry frame;
    int fitWidth, fitHeight;  // the letterbox size, a multiple of 4 wide
  };
  // The third case shows the pixel shape at work: 720 * (16 / 15) / 576 is 4 / 3, so the window is
  // 1920 / (4 / 3) = 1440 high, and the picture fills 1080 / 1440 of the 576 rows, which is 432.
  const Case cases[] = {
      {1920, 1080, {720, 576, 1.0}, 720, 405},
      {1080, 1920, {720, 576, 1.0}, 324, 576},
      {1920, 1080, {720, 576, 16.0 / 15.0}, 720, 432},
      {640, 480, {1920, 1080, 1.0}, 1440, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.frame.width) + "x" + std::to_string(c.frame.height));
    const Image picture = Gradient(c.width, c.height);
    const Image rendered =
        Render(Prepare(picture.View()), WholeWindow(c.width, c.height, DisplayShape(c.frame)), c.frame);

    // The fit: the picture resampled to the letterbox size, centred as the writer places it.
    unsigned char* resampled = nullptr;
    // Bitmap rows are padded to four bytes. With widths that are multiples of 4 a row of width * 3
    // bytes needs no padding, which the row copy below relies on. The resampled buffer belongs to
    // the caller and is freed after the copy.
    ASSERT_EQ(
        ResampleBitmap(picture.bgr.data(), HeaderOf(c.width, c.height), &resampled, c.fitWidth, c.fitHeight),
        1);
    Image fit(c.frame.width, c.frame.height);
    ASSERT_TRUE(Fill(fit.AsCanvas(), kBackground));
    const int left = (c.frame.width - c.fitWidth) / 2;
    // Counted from the bottom row, the first in memory. An odd remainder puts the extra row on
    // top: 576 - 405 = 171 gives 85 rows below and 86 above.
    const int bottom = (c.frame.height - c.fitHeight) / 2;
    for (int y = 0; y < c.fitHeight; ++y) {
      std::memcpy(&fit.bgr[(static_cast<size_t>(bottom + y) * c.frame.width + left) * 3],
                  resampled + static_cast<size_t>(y) * c.fitWidth * 3, static_cast<size_t>(c.fitWidth) * 3);
    }
    std::free(resampled);

    const int barRows = c.frame.height - c.fitHeight;
    const int barColumns = c.frame.width - c.fitWidth;
    // The renderer centres without rounding to whole rows. For 405 of 576 rows the picture spans
    // 85.5 to 490.5, which leaves 85 whole bar rows on each side, 170 against the fit's 171; hence
    // the tolerance of one.
    EXPECT_NEAR(BackgroundRows(rendered, false), barRows, 1);
    EXPECT_NEAR(BackgroundRows(rendered, true), barColumns, 1);
    // Away from the edges, within the difference of two resamplers.
    int worst = 0;
    for (int y = 0; y < c.frame.height; ++y) {
      for (int x = 0; x < c.frame.width; ++x) {
        // 2 * y + 1 - height is twice the distance of the pixel's centre from the frame's centre,
        // which keeps the sum in integers. Taking 8 from the fitted size leaves out the bars and
        // the outer 4 pixels of the picture, where the half-row offset and the filters' edge
        // handling would dominate the difference.
        const bool edge = std::abs(2 * y + 1 - c.frame.height) >= c.fitHeight - 8 ||
                          std::abs(2 * x + 1 - c.frame.width) >= c.fitWidth - 8;
        if (edge) continue;
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(worst, std::abs(rendered.At(x, y)[ch] - fit.At(x, y)[ch]));
      }
    }
    EXPECT_LE(worst, 4);
    // Every pixel of a bar is exactly the background.
    for (int y = 0; y < c.frame.height; ++y) {
      for (int x = 0; x < c.frame.width; ++x) {
        // In the same doubled units, + 2 means more than one pixel beyond the fitted edge, so a
        // row that the picture covers in part is not required to be background.
        if (IsBackground(fit, x, y) && (std::abs(2 * y + 1 - c.frame.height) > c.fitHeight + 2 ||
                                        std::abs(2 * x + 1 - c.frame.width) > c.fitWidth + 2)) {
          ASSERT_TRUE(IsBackground(rendered, x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST(Geometry, WindowsWhollyOutsideThePictureGivePureBackground) {
  const Image picture = NoisyImage(50, 40, 2);
  const PreparedPicture prepared = Prepare(picture.View());
  const FrameGeometry frame{33, 17, 1.0};
  // The first four windows only touch an edge of the picture: one from -50 to 0 shares no area
  // with it. Others miss by a fraction, such as -0.6 to -0.1, where a filter reaching past the
  // window could let picture colour in, or lie far away, where coordinates could overflow an
  // integer.
  const Window windows[] = {
      {-50, 0, 50, 40},     {50, 0, 50, 40},    {0, -40, 50, 40},      {0, 40, 50, 40},    {-1e6, -1e6, 3, 2},
      {1e6, 1e6, 1e5, 1e5}, {60, 10, 0.5, 0.5}, {-200, -100, 100, 40}, {-0.6, 0, 0.5, 40}, {50.01, 0, 9, 40},
  };
  Image expected(frame.width, frame.height);
  ASSERT_TRUE(Fill(expected.AsCanvas(), kBackground));
  for (const Window& w : windows) {
    EXPECT_EQ(Render(prepared, w, frame).bgr, expected.bgr)
        << w.x << "," << w.y << " " << w.width << "x" << w.height;
  }
  // A default-constructed picture is no error: Render expects success and a frame of background.
  EXPECT_EQ(Render(PreparedPicture(), {0, 0, 50, 40}, frame).bgr, expected.bgr);
}

TEST(Geometry, ThePicturesEdgesMoveSmoothlyOverTheBackground) {
  // A white picture panned across a black frame by tenths of a pixel, and
  // zoomed: its visible width grows with the exact extent, pixel by pixel
  // shares included, and every pixel wholly off it stays black.
  const PreparedPicture prepared = Prepare(Image(100, 20, 255).View());
  const FrameGeometry frame{200, 20, 1.0};
  for (int i = 0; i < 40; ++i) {
    for (double zoom : {1.0, 1.37, 0.61}) {
      // At zoom 1.37 and x -60 the picture spans 60 * 1.37 = 82.2 to 160 * 1.37 = 219.2; the frame
      // ends at 200, so 117.8 columns show. At 0.61 it lies wholly inside, from 36.6 to 97.6, and
      // 61 show.
      const Window w{-60.0 + 0.1 * i, 0, 200 / zoom, 20};
      const Image canvas = Render(prepared, w, frame, 0);
      double shown = 0;
      // The picture is white and the ground black, so each byte is the share of that column
      // covered. One channel and one row are enough because the picture is uniform.
      for (int x = 0; x < frame.width; ++x) shown += canvas.At(x, 10)[0] / 255.0;
      const double left = -w.x * zoom;
      const double right = (100 - w.x) * zoom;
      EXPECT_NEAR(shown, std::min(right, 200.0) - std::max(left, 0.0), 0.02)
          << "x " << w.x << ", zoom " << zoom;
      for (int x = 0; x < frame.width; ++x) {
        // Pixel x covers the span from x to x + 1, so it is wholly off the picture when that span
        // ends by the left edge or starts at or after the right one.
        if (x + 1 <= left || x >= right) {
          ASSERT_EQ(canvas.At(x, 10)[0], 0) << x;
        }
      }
    }
  }
}

TEST(Geometry, NonSquareFramePixelsKeepShapes) {
  // A square of 40 picture pixels, in frames whose pixels are twice as wide
  // as high: 20 frame pixels wide and 40 high.
  Image picture(100, 100);
  for (int y = 30; y < 70; ++y) {
    for (int x = 30; x < 70; ++x) std::memset(picture.At(x, y), 255, 3);
  }
  const FrameGeometry frame{100, 200, 2.0};
  const Image rendered =
      Render(Prepare(picture.View()), WholeWindow(100, 100, DisplayShape(frame)), frame, 0);
  int wide = 0, high = 0;
  // Row 100 and column 50 pass through the middle of the square. The threshold of 127 counts an
  // edge pixel only when about half or more of it is covered.
  for (int x = 0; x < frame.width; ++x) wide += rendered.At(x, 100)[1] > 127;
  for (int y = 0; y < frame.height; ++y) high += rendered.At(50, y)[1] > 127;
  // The display shape is 100 * 2 / 200 = 1, so the window is the picture itself: one frame column
  // per picture column and two frame rows per picture row. That makes 40 columns and 80 rows,
  // equal lengths on a display whose pixels are twice as wide as high.
  EXPECT_EQ(wide, 40);
  EXPECT_EQ(high, 80);
}

// One-pixel stripes of black and white.
Image Checkerboard(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memset(image.At(x, y), (x + y) % 2 ? 255 : 0, 3);
  }
  return image;
}

TEST(NoShimmer, AStrongShrinkDrawsFromTheHalvings) {
  // Samples of the full checkerboard would land on black or white pixels in
  // bands; the reduction, from the halvings where it is strong, gives even
  // grey.
  const Image picture = Checkerboard(512, 512);
  const PreparedPicture prepared = Prepare(picture.View());
  // Sides of 512, 256 and so on down to 1 make ten levels, the picture itself included.
  EXPECT_EQ(prepared.levels(), 10);
  // Each halving has a quarter of the pixels of the one before, so all levels together stay below
  // 4 / 3 of the first. The bound allows four bytes per pixel and 64 bytes of slack.
  EXPECT_LE(prepared.bytes(), 512u * 512u * 4u * 4u / 3u + 64u);
  for (double shrink : {1.6, 2.0, 2.7, 3.3, 5.1, 8.0}) {
    SCOPED_TRACE(shrink);
    // Rounded down, so the real reduction can be slightly stronger: 400 / 5.1 gives 78 pixels, a
    // reduction of 5.13. The window starts off the pixel grid and ends at 407.3 and 411.9, inside
    // the picture, so no background enters the grey.
    const int size = static_cast<int>(400 / shrink);
    const FrameGeometry frame{size, size, 1.0};
    const Image rendered = Render(prepared, {7.3, 11.9, 400, 400}, frame);
    for (unsigned char b : rendered.bgr) ASSERT_NEAR(b, 128, 2);
  }
  // Columns 6 px apart reduced 1.2 times (0.4 of the frame's limit) keep
  // their contrast.
  Image columns(360, 360);
  for (int y = 0; y < 360; ++y) {
    for (int x = 0; x < 360; ++x) std::memset(columns.At(x, y), x % 6 < 3 ? 255 : 0, 3);
  }
  // The period of 6 px becomes 6 / 1.2 = 5 frame pixels, against the finest possible 2, which is
  // the 0.4 above. This guards the opposite failure to the greys before it: a reduction that blurs
  // more than it needs to.
  const Image sharp = Render(Prepare(columns.View()), {0, 0, 360, 360}, {300, 300, 1.0});
  int contrast = 0;
  for (unsigned char b : sharp.bgr) contrast = std::max(contrast, std::abs(b - 128));
  EXPECT_GT(contrast, 110);
}

// The spread of a frame's bytes around their mean.
double Spread(const Image& image) {
  // The standard deviation, from the mean of the squares less the square of the mean. Softening
  // noise pulls its bytes towards the mean, so a lower spread means a blurrier frame. The image
  // must not be empty, as n divides.
  double sum = 0, squares = 0;
  for (unsigned char b : image.bgr) {
    sum += b;
    squares += static_cast<double>(b) * b;
  }
  const double n = static_cast<double>(image.bgr.size());
  return std::sqrt(squares / n - (sum / n) * (sum / n));
}

TEST(NoShimmer, AZoomOutChangesSharpnessSmoothly) {
  // Fine noise zoomed out slowly from 1.2 times, and through the shrink
  // where the first halving takes over from the picture (4 times): the
  // spread of its bytes changes a little each frame, never by a jump.
  const PreparedPicture prepared = Prepare(NoisyImage(1024, 1024, 9).View());
  const FrameGeometry frame{150, 150, 1.0};
  for (double from : {1.2, 3.2}) {
    double last = 0;
    double worstStep = 0;
    for (int i = 0; i <= 60; ++i) {
      // Each frame enlarges the window by the same ratio, 1.5 to the power 1 / 60 or about 0.7 %.
      // The reductions run from 1.2 to 1.8 and from 3.2 to 4.8, the second passing 4. The largest
      // side is 720, so the window stays inside the picture.
      const double side = 150 * from * std::pow(1.5, i / 60.0);
      const double spread =
          Spread(Render(prepared, {(1024 - side) / 2, (1024 - side) / 2, side, side}, frame));
      if (i > 0) worstStep = std::max(worstStep, std::fabs(spread - last));
      last = spread;
    }
    EXPECT_LT(worstStep, 1.5) << "from " << from;
  }
}

TEST(Blend, EveryByteIsWithinOneOfTheExactBlend) {
  // Every pair of bytes a, b once.
  Image a(256, 86), b(256, 86), out(256, 86);
  // The low byte of i goes to a and the next to b, which takes 65536 bytes for all pairs. 256 x 86
  // x 3 is 66048, the first whole number of rows that holds them; the last 512 bytes wrap round to
  // b = 0 and 1.
  for (size_t i = 0; i < a.bgr.size(); ++i) {
    a.bgr[i] = static_cast<unsigned char>(i);
    b.bgr[i] = static_cast<unsigned char>(i >> 8);
  }
  for (int n : {1, 2, 3, 7, 25, 50, 1000}) {
    // For n = 1000 the step of 37 ends at 999, so the check at k == n is made with the smaller n,
    // which take every k.
    for (int k = 0; k <= n; k += (n > 50 ? 37 : 1)) {
      ASSERT_TRUE(Blend(a.View(), b.View(), k, n, out.AsCanvas()));
      const double t = static_cast<double>(k) / n;
      for (size_t i = 0; i < out.bgr.size(); ++i) {
        const double exact = (1 - t) * a.bgr[i] + t * b.bgr[i];
        ASSERT_LT(std::fabs(out.bgr[i] - exact), 1.0)
            << "k " << k << " n " << n << " a " << int{a.bgr[i]} << " b " << int{b.bgr[i]};
        // Being within one is not enough where both pictures agree: such a byte must not change at
        // all, or still areas would flicker during a blend.
        if (a.bgr[i] == b.bgr[i]) {
          ASSERT_EQ(out.bgr[i], a.bgr[i]);
        }
      }
      if (k == 0) {
        EXPECT_EQ(out.bgr, a.bgr);
      }
      if (k == n) {
        EXPECT_EQ(out.bgr, b.bgr);
      }
    }
  }
}

TEST(Blend, InPlaceGivesTheSameBytesAndAFadeIsABlendWithAFilledCanvas) {
  const Image a = NoisyImage(97, 13, 3);
  Image colour(97, 13);
  ASSERT_TRUE(Fill(colour.AsCanvas(), kBackground));
  Image expected(97, 13);
  ASSERT_TRUE(Blend(a.View(), colour.View(), 9, 25, expected.AsCanvas()));
  // The output first lies over the first source and then, with three threads, over the second.
  // Each byte must therefore be read from both sources before it is written, and no thread may
  // need bytes that another has already replaced.
  Image inPlace = a;
  ASSERT_TRUE(Blend(inPlace.View(), colour.View(), 9, 25, inPlace.AsCanvas()));
  EXPECT_EQ(inPlace.bgr, expected.bgr);
  Renderer threaded(3);
  Image inPlaceB = colour;
  ASSERT_TRUE(threaded.Blend(a.View(), inPlaceB.View(), 9, 25, inPlaceB.AsCanvas()));
  EXPECT_EQ(inPlaceB.bgr, expected.bgr);
}

// Takes the running hash, so that several buffers can be chained into one value. The unsigned
// product wraps at 64 bits by definition, which keeps the result the same on every platform.
uint64_t Fnv1a(const std::vector<unsigned char>& bytes, uint64_t hash) {
  for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  return hash;
}

TEST(BothBuilds, FramesAndBlendsHaveTheRecordedBytes) {
  // The bytes recorded from the Linux build; the Windows build and every
  // CPU level must give the same.
  const PreparedPicture prepared = Prepare(NoisyImage(301, 187, 6).View());
  const Window windows[] = {{0, 0, 301, 187},
                            {-30.7, 12.3, 150.1, 120.2},
                            {100.5, 50.25, 60.125, 48.1},
                            {-5, -5, 900, 700},
                            {13.13, 7.7, 290.9, 170.3}};
  Renderer renderer(3);
  // The usual FNV-1a starting value. Ten frames and then six blends feed one chain, so their
  // order, the windows, the sizes and the noise seeds are all part of the recorded number.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const FrameGeometry& frame : {FrameGeometry{160, 128, 1.0}, FrameGeometry{77, 41, 16.0 / 15.0}}) {
    for (const Window& w : windows) {
      Image canvas(frame.width, frame.height);
      ASSERT_TRUE(renderer.RenderWindow(prepared, w, frame, kBackground, canvas.AsCanvas()));
      hash = Fnv1a(canvas.bgr, hash);
    }
  }
  const Image a = NoisyImage(160, 128, 7), b = NoisyImage(160, 128, 8);
  Image out(160, 128);
  for (int k = 0; k <= 25; k += 5) {
    ASSERT_TRUE(renderer.Blend(a.View(), b.View(), k, 25, out.AsCanvas()));
    hash = Fnv1a(out.bgr, hash);
  }
  // A mismatch shows that some byte changed but not in which frame; compare the hash after each
  // step to find it. A deliberate change to the rendering needs a new recorded value.
  EXPECT_EQ(hash, 12544969385923918804ull);
}

TEST(Refusal, UnusableCanvasesWindowsAndBlendsWriteNothing) {
  // The temporary image is gone after this statement, so the test relies on the prepared picture
  // not pointing into it.
  const PreparedPicture prepared = Prepare(NoisyImage(20, 10, 4).View());
  Image canvas(16, 8, 0x5A);
  const std::vector<unsigned char> untouched = canvas.bgr;
  const FrameGeometry frame{16, 8, 1.0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Window good{0, 0, 20, 10};
  // Sizes must be positive, and all values finite and within a limit: 3e7 is refused here, while
  // the test of outside windows draws with 1e6.
  const Window badWindows[] = {{0, 0, 0, 10},   {0, 0, 20, -1},  {nan, 0, 20, 10}, {0, inf, 20, 10},
                               {0, 0, inf, 10}, {0, 0, 20, 3e7}, {-3e7, 0, 20, 10}};
  for (const Window& w : badWindows) {
    EXPECT_FALSE(RenderWindow(prepared, w, frame, 0, canvas.AsCanvas()));
  }
  // The last two guard the size arithmetic: 2^30 pixels of three bytes exceed a signed 32-bit
  // count, and 2^16 x 2^16 is 2^32, which wraps to 0 in 32 bits. The memory behind them holds only
  // 16 x 8 pixels, so the refusal has to come before any write.
  const Canvas badCanvases[] = {{nullptr, 16, 8},
                                {canvas.bgr.data(), 0, 8},
                                {canvas.bgr.data(), 16, -1},
                                {canvas.bgr.data(), 1 << 30, 1},
                                {canvas.bgr.data(), 1 << 16, 1 << 16}};
  for (const Canvas& c : badCanvases) {
    // The frame takes the canvas's own size, so the refusal is due to the canvas and not to a
    // mismatch between the two; the mismatch is tried next, with 9 rows against 8.
    EXPECT_FALSE(RenderWindow(prepared, good, {c.width, c.height, 1.0}, 0, c)) << c.width << "x" << c.height;
  }
  EXPECT_FALSE(RenderWindow(prepared, good, {16, 9, 1.0}, 0, canvas.AsCanvas()));
  EXPECT_FALSE(Fill({canvas.bgr.data(), 1 << 30, 1}, 0));
  EXPECT_FALSE(Fill({nullptr, 16, 8}, 0));

  const Image other(16, 8);
  const Image small(8, 8);
  // A blend needs n above 0 and k from 0 to n, then sources and canvas of one size with memory
  // behind them.
  EXPECT_FALSE(Blend(other.View(), other.View(), 1, 0, canvas.AsCanvas()));
  EXPECT_FALSE(Blend(other.View(), other.View(), -1, 2, canvas.AsCanvas()));
  EXPECT_FALSE(Blend(other.View(), other.View(), 3, 2, canvas.AsCanvas()));
  EXPECT_FALSE(Blend(small.View(), other.View(), 1, 2, canvas.AsCanvas()));
  EXPECT_FALSE(Blend(other.View(), {nullptr, 16, 8}, 1, 2, canvas.AsCanvas()));
  EXPECT_FALSE(Blend(other.View(), other.View(), 1, 2, {canvas.bgr.data(), 1 << 30, 1}));
  // One comparison at the end covers all the refusals above, since a write by any of them would
  // have replaced some of the 0x5A bytes.
  EXPECT_EQ(canvas.bgr, untouched);
}

TEST(Refusal, PicturesThatCannotBePreparedSayWhy) {
  const Image picture = NoisyImage(4, 4, 5);
  EXPECT_THROW(Prepare({picture.bgr.data(), 0, 4}), RenderError);
  EXPECT_THROW(Prepare({picture.bgr.data(), 4, -4}), RenderError);
  EXPECT_THROW(Prepare({nullptr, 4, 4}), RenderError);
  // The buffer holds only 48 bytes, so the size has to be judged before any pixel is read.
  EXPECT_THROW(Prepare({picture.bgr.data(), 1 << 15, 1 << 15}), RenderError);
  // One byte short of 4 * 4 * 3 = 48.
  EXPECT_THROW(Prepare(std::vector<unsigned char>(47), 4, 4), RenderError);
  try {
    Prepare({picture.bgr.data(), 100000, 100000});
    FAIL();
  } catch (const RenderError& e) {
    EXPECT_STREQ(e.what(), "The picture is too large to show (100000 x 100000 pixels).");
  }
  // A copy, because the call below moves the vector away. The levels of a 4 x 4 picture are 4, 2
  // and 1 pixels wide, three in all.
  std::vector<unsigned char> owned = picture.bgr;
  const PreparedPicture prepared = Prepare(std::move(owned), 4, 4);
  EXPECT_EQ(prepared.width(), 4);
  EXPECT_EQ(prepared.height(), 4);
  EXPECT_EQ(prepared.levels(), 3);
}

}  // namespace
}  // namespace dravik::show::render
