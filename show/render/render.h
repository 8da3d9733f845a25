// The show's rendering: a window of a picture drawn into a frame, and blends
// of two frames.
//
// Pixels: every picture and canvas here is width x height pixels of 3 bytes
// in the order blue, green, red; the first row in memory is the bottom one;
// each row is exactly width x 3 bytes with nothing between rows. This is the
// layout of the picture readers and of CDravik::AppendFrame's pictures, so a
// frame-size canvas goes to the writer as it is. A frame may also be held top
// row first with each pixel red, green, blue (FrameOrder::kTopDownRgb): the
// order CDravik::ConvertRGBToYUV reads, which spares the writer a turned-over
// copy and a swap of every frame.
//
// Usage:
//   PreparedPicture prepared = Prepare(std::move(bgr), width, height);  // once a picture
//   Renderer renderer;                                                  // threads and scratch
//   FrameGeometry frame{720, 576, 16.0 / 15.0};
//   Window window = WholeWindow(prepared.width(), prepared.height(), DisplayShape(frame));
//   renderer.RenderWindow(prepared, window, frame, background, canvas);  // once a frame
//   renderer.Blend(canvasA, canvasB, k, n, out);                        // a crossfade
//   ThresholdMap map = ShapeMap(MaskShape::kWipeLeft, frame, 0.02, seed);  // threshold_map.h
//   renderer.MaskedBlend(canvasA, canvasB, map, k, n, out);             // a wipe
//   Fill(canvas, background);                                           // a fade's colour
//
// Results are byte-identical on every CPU level, with any thread count, and
// in the Linux and the Windows builds.
#ifndef DRAVIK_SHOW_RENDER_RENDER_H
#define DRAVIK_SHOW_RENDER_RENDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "../geometry.h"

namespace dravik::show::render {

struct ThresholdMap;

// How the bytes of a frame lie in memory.
enum class FrameOrder {
  kBottomUpBgr,  // the layout above
  kTopDownRgb,   // the top row first, each pixel red, green, blue
};

// A picture or frame someone else owns, in the layout above or the order
// given.
struct PictureView {
  const unsigned char* bgr = nullptr;
  int width = 0;
  int height = 0;
  FrameOrder order = FrameOrder::kBottomUpBgr;
};

// The frame to draw into, width x height x 3 bytes in the order given.
// Frames handed to one call together (a blend's, a join's) share one order,
// or the call refuses them.
struct Canvas {
  unsigned char* bgr = nullptr;
  int width = 0;
  int height = 0;
  FrameOrder order = FrameOrder::kBottomUpBgr;
};

// The frame's size in frame pixels, and the width of one frame pixel over
// its height on the screen (1 for square pixels; --aspect).
struct FrameGeometry {
  int width = 0;
  int height = 0;
  double pixelAspect = 1.0;
};

// Windows are the show's (geometry.h): RenderWindow maps a window onto the
// whole frame; a window of the frame's display shape (DisplayShape) keeps
// the picture's shapes right, and WholeWindow(width, height,
// DisplayShape(frame)) shows the whole picture as the letterbox fit does.

// Window width over window height that shows picture pixels square in this
// frame: width x pixelAspect / height.
double DisplayShape(const FrameGeometry& frame);

// A picture that cannot be prepared; the message says why in words for a user.
struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A picture ready to be rendered any number of times: the picture itself and
// copies of it halved again and again with a box filter, from which a window
// that reduces the picture 4 times or more is drawn. Holds at most about
// 1.8 x the bytes of the picture. Read-only once made: several threads may
// render one prepared picture at once.
class PreparedPicture {
 public:
  PreparedPicture();
  ~PreparedPicture();
  PreparedPicture(PreparedPicture&&) noexcept;
  PreparedPicture& operator=(PreparedPicture&&) noexcept;

  int width() const;  // 0 for an empty prepared picture
  int height() const;
  bool empty() const { return width() == 0; }
  size_t bytes() const;  // memory held
  int levels() const;    // the picture and its reduced copies

  struct Data;
  const Data* data() const { return data_.get(); }

 private:
  friend PreparedPicture Prepare(PictureView);
  friend PreparedPicture Prepare(const unsigned char*, size_t, int, int, FrameOrder,
                                 const std::function<void()>&);
  std::unique_ptr<Data> data_;
};

// All throw RenderError when the size is not positive, bgr holds fewer than
// width x height x 3 bytes, the picture is larger than 1 GiB of pixels, or
// memory runs out. The first reads the picture in its order; the others
// read it in the layout above and keep it in the channel order of the
// frames it will be drawn into (drawn into frames of the other order, every
// line is swapped). The second calls release once it no longer reads the
// size bytes at bgr; the third takes a buffer of bytes (a std::vector) and
// releases it then.
PreparedPicture Prepare(PictureView picture);
PreparedPicture Prepare(const unsigned char* bgr, size_t size, int width, int height, FrameOrder drawnInto,
                        const std::function<void()>& release);
template <typename Bytes, typename = std::enable_if_t<!std::is_lvalue_reference_v<Bytes>>>
PreparedPicture Prepare(Bytes&& bgr, int width, int height, FrameOrder drawnInto = FrameOrder::kBottomUpBgr) {
  Bytes owned = std::move(bgr);
  return Prepare(owned.data(), owned.size(), width, height, drawnInto, [&owned] { Bytes().swap(owned); });
}

// Renders with a number of threads, each drawing a band of rows; keeps their
// scratch memory between frames. One Renderer is used by one thread at a
// time; the output does not depend on the thread count.
class Renderer {
 public:
  // threads: 0 = one per processor (at most 8), 1 = the calling thread only.
  explicit Renderer(int threads = 0);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  int threads() const;

  // Draws the window of the picture over the whole canvas (the canvas has the
  // frame's size). A frame pixel wholly on the picture is sampled with pixel
  // centres aligned. Where the window reduces the picture (along either
  // axis), through the show's reduction (reduce.h) with weights for the
  // frame's own columns and lines, so fine detail neither aliases nor
  // crawls as the window moves; an axis it enlarges, and windows that
  // enlarge, at positions to 1/128 of a pixel: bilinearly, or where a frame
  // pixel is smaller than a picture pixel by the share of its footprint each
  // neighbour covers (a moving shape keeps its size and centre). A pixel
  // the picture's edge crosses is the sample over the background by the
  // share the picture covers, so edges move smoothly too; every pixel wholly
  // off the picture is exactly the background, 0x00BBGGRR (red in the low
  // byte). An empty prepared picture gives background alone.
  // Returns false and writes nothing when the canvas is null, its size is not
  // positive or not the frame's, it is over 1 GiB, or the window is not a
  // finite rectangle of positive size within 2^24 pixels of the picture.
  bool RenderWindow(const PreparedPicture& picture, const Window& window, const FrameGeometry& frame,
                    uint32_t background, const Canvas& canvas);

  // out = (1 - t) a + t b with t = k / n, every byte within 1 of the exact
  // value; equal bytes stay equal. out may be a or b. Returns false and
  // writes nothing when the three sizes differ or are not positive, a
  // pointer is null, or not 0 <= k <= n with n > 0.
  bool Blend(PictureView a, PictureView b, int k, int n, const Canvas& out);

  // Each pixel of out blends a into b by its weight in the map at step k of
  // n (threshold_map.h): at k = 0 out is a, at k = n it is b. out may be a
  // or b. Returns false and writes nothing when the sizes differ from the
  // map's or are not positive, a pointer is null, or not 0 <= k <= n with
  // n > 0.
  bool MaskedBlend(PictureView a, PictureView b, const ThresholdMap& map, int k, int n, const Canvas& out);

 private:
  friend struct RendererTesting;
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

// Fills the canvas with the colour 0x00BBGGRR. Returns false and writes
// nothing for a null canvas or a size that is not positive or over 1 GiB.
bool Fill(const Canvas& canvas, uint32_t colour);

// The same as a Renderer of one thread.
bool RenderWindow(const PreparedPicture& picture, const Window& window, const FrameGeometry& frame,
                  uint32_t background, const Canvas& canvas);
bool Blend(PictureView a, PictureView b, int k, int n, const Canvas& out);
bool MaskedBlend(PictureView a, PictureView b, const ThresholdMap& map, int k, int n, const Canvas& out);

// out's rows or columns before `at` from a, the rest from b (whole pixels,
// the top row counted first): the seam of a slide or a push, whose two frames
// were drawn moved. across: columns, else rows. at is clamped to the frame.
// Returns false and writes nothing when the sizes differ or are not positive
// or a pointer is null.
bool Join(PictureView a, PictureView b, int at, bool across, const Canvas& out);

// Lays count pixels of one colour (B, G, R) over the pixels of 3 bytes at
// bgr, in place: pixel i takes coverage[i] x opacity / 255 of the colour
// (opacity 0 to 255), in 1/256 steps, as the reference row of the text
// overlays says (rows.h).
void Cover(uint8_t* bgr, const uint8_t* coverage, int count, const uint8_t colour[3], int opacity);

}  // namespace dravik::show::render

#endif
