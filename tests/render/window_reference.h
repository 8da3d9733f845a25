// The yardstick of the reducing-window tests: a Lanczos rendering of a
// window in double precision, and how much a slow zoom's frames change from
// one to the next, drawn by the renderer and by it.
#ifndef DRAVIK_TESTS_RENDER_WINDOW_REFERENCE_H
#define DRAVIK_TESTS_RENDER_WINDOW_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/render.h"
#include "render_test_util.h"

namespace dravik::show::render::test {

// Per output pixel, the (source index, weight) pairs of a three-lobe Lanczos
// stretched by the reduction, the picture's edge repeated.
inline std::vector<std::vector<std::pair<int, double>>> LanczosTaps(double start, double length, int pixels,
                                                                    int size) {
  constexpr double kPi = 3.14159265358979323846;
  const auto sinc = [&](double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); };
  const double step = length / pixels;
  const double scale = std::max(1.0, step);
  std::vector<std::vector<std::pair<int, double>>> taps(static_cast<size_t>(pixels));
  for (int i = 0; i < pixels; ++i) {
    const double centre = start + (i + 0.5) * step - 0.5;
    double total = 0;
    for (int s = static_cast<int>(std::ceil(centre - 3 * scale)); s <= std::floor(centre + 3 * scale); ++s) {
      const double d = (s - centre) / scale;
      const double w = sinc(d) * sinc(d / 3);
      taps[static_cast<size_t>(i)].push_back({std::clamp(s, 0, size - 1), w});
      total += w;
    }
    for (auto& tap : taps[static_cast<size_t>(i)]) tap.second /= total;
  }
  return taps;
}

// The window over the whole frame, rounded to bytes; the window lies on the
// picture.
inline Image LanczosWindow(const Image& picture, const Window& window, const FrameGeometry& frame) {
  const auto across = LanczosTaps(window.x, window.width, frame.width, picture.width);
  const auto down = LanczosTaps(window.y, window.height, frame.height, picture.height);
  std::vector<double> rows(static_cast<size_t>(frame.width) * picture.height * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (const auto& [s, w] : across[static_cast<size_t>(x)]) sum += w * picture.At(s, y)[c];
        rows[(static_cast<size_t>(y) * frame.width + x) * 3 + c] = sum;
      }
    }
  }
  Image out(frame.width, frame.height);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (const auto& [s, w] : down[static_cast<size_t>(y)]) {
          sum += w * rows[(static_cast<size_t>(s) * frame.width + x) * 3 + c];
        }
        out.At(x, y)[c] = static_cast<unsigned char>(std::clamp(std::lround(sum), 0L, 255L));
      }
    }
  }
  return out;
}

// Mean absolute difference of two frames' bytes.
inline double Change(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.bgr.size(); ++i) sum += std::abs(a.bgr[i] - b.bgr[i]);
  return sum / static_cast<double>(a.bgr.size());
}

// A zoom from the whole picture to `end` of it about its centre over
// `frames` frames: the largest change from one frame to the next drawn by
// the renderer, over the largest in the Lanczos rendering.
inline double WorstChangeOverLanczos(const Image& picture, const FrameGeometry& frame, int frames,
                                     double end) {
  const PreparedPicture prepared = Prepare(picture.View());
  Renderer renderer(2);
  Image ours(frame.width, frame.height), lastOurs;
  Image reference, lastReference;
  double worst = 0;
  double worstReference = 0;
  for (int i = 0; i < frames; ++i) {
    const double share = 1.0 - (1.0 - end) * i / (frames - 1);
    const double w = picture.width * share;
    const double h = picture.height * share;
    const Window window{(picture.width - w) / 2, (picture.height - h) / 2, w, h};
    EXPECT_TRUE(renderer.RenderWindow(prepared, window, frame, 0, ours.AsCanvas()));
    reference = LanczosWindow(picture, window, frame);
    if (i > 0) {
      worst = std::max(worst, Change(ours, lastOurs));
      worstReference = std::max(worstReference, Change(reference, lastReference));
    }
    lastOurs = ours;
    lastReference = reference;
  }
  return worst / worstReference;
}

}  // namespace dravik::show::render::test

#endif
