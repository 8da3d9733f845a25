// Frames held top row first in red, green, blue order: every drawing gives
// the bytes of the usual layout turned over and swapped, whichever order the
// picture was prepared for; frames of different orders are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render_test_util.h"
#include "threshold_map.h"

namespace dravik::show::render {
namespace {

using test::Image;
using test::NoisyImage;

constexpr uint32_t kBackground = 0x00305070;

// The bytes of a bottom-up B,G,R image top row first in R,G,B order.
std::vector<unsigned char> TopDownRgb(const Image& image) {
  std::vector<unsigned char> out(image.bgr.size());
  size_t i = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x, i += 3) {
      const unsigned char* p = image.At(x, y);
      out[i] = p[2];
      out[i + 1] = p[1];
      out[i + 2] = p[0];
    }
  }
  return out;
}

// A frame of the other order beside an Image.
struct RgbFrame {
  int width, height;
  std::vector<unsigned char> bytes;

  explicit RgbFrame(const Image& image)
      : width(image.width), height(image.height), bytes(TopDownRgb(image)) {}
  RgbFrame(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3, 0xEE) {}
  PictureView View() const { return {bytes.data(), width, height, FrameOrder::kTopDownRgb}; }
  Canvas AsCanvas() { return {bytes.data(), width, height, FrameOrder::kTopDownRgb}; }
};

TEST(FrameOrder, WindowsDrawTheSameFrameTurnedOverAndSwapped) {
  const Image picture = NoisyImage(61, 47, 5);
  const FrameGeometry frame{40, 30, 1.0};
  // The picture's place: as it is, zoomed in with its edges inside the
  // frame, shrunk from one halving, between two halvings, off to one side.
  const Window windows[] = {{0, 0, 40, 30},
                            {-7.3, -5.1, 75.2, 56.4},
                            {0, 0, 60, 45},
                            {2.5, 1.5, 54.0, 40.5},
                            {30.7, -12.2, 44.1, 33.0}};
  struct Prepared {
    const char* how;
    PreparedPicture picture;
  };
  std::vector<unsigned char> copy = picture.bgr;
  Prepared prepared[3] = {{"for the usual frames", Prepare(picture.View())},
                          {"for top-down frames", Prepare(std::move(copy), 61, 47, FrameOrder::kTopDownRgb)},
                          {"from a top-down picture", {}}};
  const RgbFrame rgbPicture(picture);
  prepared[2].picture = Prepare(rgbPicture.View());
  for (int threads : {1, 3}) {
    Renderer renderer(threads);
    for (const Window& window : windows) {
      Image expected(frame.width, frame.height, 0xEE);
      ASSERT_TRUE(
          renderer.RenderWindow(prepared[0].picture, window, frame, kBackground, expected.AsCanvas()));
      for (const Prepared& p : prepared) {
        SCOPED_TRACE(testing::Message()
                     << p.how << ", window x " << window.x << ", " << threads << " threads");
        RgbFrame out(frame.width, frame.height);
        ASSERT_TRUE(renderer.RenderWindow(p.picture, window, frame, kBackground, out.AsCanvas()));
        EXPECT_EQ(out.bytes, TopDownRgb(expected));
      }
    }
  }
}

TEST(FrameOrder, BlendsJoinsAndFillsGiveTheSameFrameTurnedOverAndSwapped) {
  const int width = 37;
  const int height = 23;
  const FrameGeometry frame{width, height, 1.0};
  const Image a = NoisyImage(width, height, 1);
  const Image b = NoisyImage(width, height, 2);
  const RgbFrame ra(a);
  const RgbFrame rb(b);
  // Row-dependent and scattered maps.
  const ThresholdMap wipe = ShapeMap(MaskShape::kWipeDown, frame, 0.2, 0);
  const ThresholdMap dissolve = ShapeMap(MaskShape::kDissolve, frame, 0.1, 7);
  struct Case {
    const char* what;
    bool (*draw)(PictureView, PictureView, const Canvas&, const ThresholdMap&, const ThresholdMap&);
  };
  const Case cases[] = {
      {"blend", [](PictureView x, PictureView y, const Canvas& c, const ThresholdMap&,
                   const ThresholdMap&) { return Blend(x, y, 3, 7, c); }},
      {"wipe", [](PictureView x, PictureView y, const Canvas& c, const ThresholdMap& m,
                  const ThresholdMap&) { return MaskedBlend(x, y, m, 2, 5, c); }},
      {"dissolve", [](PictureView x, PictureView y, const Canvas& c, const ThresholdMap&,
                      const ThresholdMap& m) { return MaskedBlend(x, y, m, 1, 2, c); }},
      {"rows joined", [](PictureView x, PictureView y, const Canvas& c, const ThresholdMap&,
                         const ThresholdMap&) { return Join(x, y, 9, false, c); }},
      {"columns joined", [](PictureView x, PictureView y, const Canvas& c, const ThresholdMap&,
                            const ThresholdMap&) { return Join(x, y, 9, true, c); }},
      {"fill", [](PictureView, PictureView, const Canvas& c, const ThresholdMap&,
                  const ThresholdMap&) { return Fill(c, kBackground); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image expected(width, height, 0xEE);
    ASSERT_TRUE(c.draw(a.View(), b.View(), expected.AsCanvas(), wipe, dissolve));
    RgbFrame out(width, height);
    ASSERT_TRUE(c.draw(ra.View(), rb.View(), out.AsCanvas(), wipe, dissolve));
    EXPECT_EQ(out.bytes, TopDownRgb(expected));
    // A frame of the other order among them is refused and nothing written.
    if (c.draw != cases[5].draw) {
      RgbFrame untouched(width, height);
      EXPECT_FALSE(c.draw(a.View(), rb.View(), untouched.AsCanvas(), wipe, dissolve));
      EXPECT_FALSE(c.draw(ra.View(), rb.View(), Image(width, height, 0xEE).AsCanvas(), wipe, dissolve));
      EXPECT_EQ(untouched.bytes, RgbFrame(width, height).bytes);
    }
  }
}

}  // namespace
}  // namespace dravik::show::render
