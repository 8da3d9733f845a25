// The show's rendering: a moving window of a 1920 x 1080 picture drawn into
// 720 x 576 and 1920 x 1080 frames at every CPU level, on one thread and on
// the default threads, and blends; against pixman's bilinear transform (one
// thread, its 32-bit and 24-bit pixels) when it is installed. After the runs
// a table gives the times over pixman's, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "rows.h"
#include "threshold_map.h"
#include "time_keeper.h"

#ifdef BENCH_HAVE_PIXMAN
#  include <pixman.h>
#endif

namespace {

using bench::TimeKeeper;
using dravik::show::Window;
using dravik::show::render::Canvas;
using dravik::show::render::FrameGeometry;
using dravik::show::render::MaskShape;
using dravik::show::render::PictureView;
using dravik::show::render::PreparedPicture;
using dravik::show::render::Renderer;
using dravik::show::render::RendererTesting;
using dravik::show::render::RowsFor;
using dravik::show::render::ShapeMap;
using dravik::show::render::ThresholdMap;
using simd::CpuLevel;

constexpr int kPictureWidth = 1920;
constexpr int kPictureHeight = 1080;

struct Geometry {
  const char* name;
  int width;
  int height;
};

const Geometry kFrames[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

// The seed is fixed, so two calls with the same size give the same bytes, and our renderer and
// pixman start from the same data.
std::vector<unsigned char> Picture(int width, int height) {
  std::vector<unsigned char> bytes(3 * static_cast<size_t>(width) * height);
  uint32_t state = 12345u;
  for (unsigned char& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<unsigned char>(state >> 24);
  }
  return bytes;
}

// Prepared at the first call and then shared by the RenderWindow benchmarks; PrepareOnce measures
// the preparing by itself.
const PreparedPicture& Prepared() {
  static const PreparedPicture prepared =
      dravik::show::render::Prepare(Picture(kPictureWidth, kPictureHeight), kPictureWidth, kPictureHeight);
  return prepared;
}

// Frame i of a slow zoom into the picture: from 90 % of its height, in the
// frame's shape, a little smaller each frame; no two frames alike.
Window ZoomWindow(const Geometry& g, int64_t i) {
  const double shape = static_cast<double>(g.width) / g.height;
  // For i = 0 the height is 1080 * 0.9 = 972, and each frame takes 0.54 off, down to 864.54 at i =
  // 199; i = 200 starts again at 972.
  const double height = kPictureHeight * (0.9 - 0.0005 * static_cast<double>(i % 200));
  const double width = height * shape;
  // The window is centred, then moved by a fraction of a pixel. For a 720x576 frame and i = 0 the
  // width is 972 * 1.25 = 1215 and x is (1920 - 1215) / 2 + 0.37 = 352.87. The margin left by the
  // 90 % keeps the moved window inside the picture.
  return {(kPictureWidth - width) / 2 + 0.37, (kPictureHeight - height) / 2 + 0.21, width, height};
}

// A threads value of 0 stands for the default number. UseRows puts in the row functions of the
// wanted level before the first frame, so one machine can time each level it runs.
void RenderAtLevel(benchmark::State& state, Geometry g, CpuLevel level, int threads) {
  Renderer renderer(threads);
  RendererTesting::UseRows(renderer, RowsFor(level));
  const FrameGeometry frame{g.width, g.height, 1.0};
  std::vector<unsigned char> canvas(3 * static_cast<size_t>(g.width) * g.height);
  int64_t i = 0;
  for (auto _ : state) {
    if (!renderer.RenderWindow(Prepared(), ZoomWindow(g, i++), frame, 0,
                               {canvas.data(), g.width, g.height})) {
      state.SkipWithError("the window was refused");
    }
    benchmark::DoNotOptimize(canvas.data());
    benchmark::ClobberMemory();
  }
  // Taken from the renderer and not from the argument, because the argument may be 0 for the
  // default.
  state.counters["threads"] = renderer.threads();
  state.SetItemsProcessed(state.iterations());
}

void BlendAtLevel(benchmark::State& state, CpuLevel level, int threads) {
  Renderer renderer(threads);
  RendererTesting::UseRows(renderer, RowsFor(level));
  const std::vector<unsigned char> a = Picture(1920, 1080);
  const std::vector<unsigned char> b(a.rbegin(), a.rend());
  std::vector<unsigned char> out(a.size());
  int k = 0;
  for (auto _ : state) {
    // k++ % 25 runs from 0 to 24 and round again, so step 25 of 25 is never drawn and the time is
    // a mean over the other steps.
    renderer.Blend({a.data(), 1920, 1080}, {b.data(), 1920, 1080}, k++ % 25, 25, {out.data(), 1920, 1080});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = renderer.threads();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

// A transition's frames at 1920 x 1080, k going round the 25 steps.
void MaskedBlendAtLevel(benchmark::State& state, MaskShape shape, CpuLevel level, int threads) {
  Renderer renderer(threads);
  RendererTesting::UseRows(renderer, RowsFor(level));
  const std::vector<unsigned char> a = Picture(1920, 1080);
  const std::vector<unsigned char> b(a.rbegin(), a.rend());
  std::vector<unsigned char> out(a.size());
  // Made before the loop, so the blend is timed without it; MapOnce measures the making with the
  // same arguments.
  const ThresholdMap map = ShapeMap(shape, {1920, 1080, 1.0}, 0.02, 1);
  int k = 0;
  for (auto _ : state) {
    renderer.MaskedBlend({a.data(), 1920, 1080}, {b.data(), 1920, 1080}, map, k++ % 25, 25,
                         {out.data(), 1920, 1080});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = renderer.threads();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.size()));
}

// A map made once for a transition.
void MapOnce(benchmark::State& state, MaskShape shape) {
  // Each pass makes a new map and destroys it, so both are part of the time.
  for (auto _ : state) {
    ThresholdMap map = ShapeMap(shape, {1920, 1080, 1.0}, 0.02, 1);
    benchmark::DoNotOptimize(map.t.data());
  }
}

// Prepare gets a view here, so the picture stays whole for the next pass and need not be generated
// again.
void PrepareOnce(benchmark::State& state, int width, int height) {
  const std::vector<unsigned char> picture = Picture(width, height);
  for (auto _ : state) {
    PreparedPicture prepared = dravik::show::render::Prepare(PictureView{picture.data(), width, height});
    benchmark::DoNotOptimize(prepared.data());
  }
  state.SetItemsProcessed(state.iterations());
}

#ifdef BENCH_HAVE_PIXMAN
// pixman's bilinear transform of the same window, pixels of 4 or 3 bytes.
void RenderPixman(benchmark::State& state, Geometry g, pixman_format_code_t format) {
  const int bytes = format == PIXMAN_r8g8b8 ? 3 : 4;
  // pixman wants strides in bytes that are a multiple of 4, so the row length is rounded up. The
  // widths used here need no padding (720 * 3 = 2160), but 721 * 3 = 2163 would become 2164.
  const int srcStride = (kPictureWidth * bytes + 3) / 4 * 4;
  const int dstStride = (g.width * bytes + 3) / 4 * 4;
  std::vector<uint32_t> src(static_cast<size_t>(srcStride / 4) * kPictureHeight);
  std::vector<uint32_t> dst(static_cast<size_t>(dstStride / 4) * g.height);
  const std::vector<unsigned char> picture = Picture(kPictureWidth, kPictureHeight);
  // The bytes are copied as they are, without turning them into the layout of format. With 3 bytes
  // a pixel they fill src exactly; with 4 bytes the 6220800 bytes fill the first 810 of 1080 rows
  // and the rest stays zero. The min keeps the copy within both buffers.
  std::memcpy(src.data(), picture.data(), std::min(picture.size(), src.size() * 4));
  // The images use the memory of src and dst without owning it, so both vectors must live until
  // the unref calls after the loop.
  pixman_image_t* source =
      pixman_image_create_bits(format, kPictureWidth, kPictureHeight, src.data(), srcStride);
  pixman_image_t* target = pixman_image_create_bits(format, g.width, g.height, dst.data(), dstStride);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  int64_t i = 0;
  for (auto _ : state) {
    const Window w = ZoomWindow(g, i++);
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    // The transform leads from target pixels to source pixels, so the scale is window over frame:
    // 1215 / 720 = 1.6875 for the first 720x576 frame. The translation comes second and so stays
    // in source pixels; the other way round, the offset of 352.87 would be scaled as well.
    pixman_transform_scale(&transform, nullptr, pixman_double_to_fixed(w.width / g.width),
                           pixman_double_to_fixed(w.height / g.height));
    pixman_transform_translate(&transform, nullptr, pixman_double_to_fixed(w.x), pixman_double_to_fixed(w.y));
    pixman_image_set_transform(source, &transform);
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, g.width, g.height);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.SetItemsProcessed(state.iterations());
}
#endif

std::string RenderName(const Geometry& g, CpuLevel level, int threads) {
  return std::string("RenderWindow/1920x1080_to_") + g.name + "/" + simd::CpuLevelName(level) +
         (threads == 1 ? "/1_thread" : "/default_threads");
}

std::string PixmanName(const Geometry& g, int bytes) {
  return std::string("pixman_bilinear/1920x1080_to_") + g.name + "/" + std::to_string(8 * bytes) + "bit";
}

void PrintRatios(const TimeKeeper& keeper, CpuLevel best) {
  std::printf(
      "\nRenderWindow (24-bit frames) time over pixman's bilinear transform (one thread), same run:\n");
  for (const Geometry& g : kFrames) {
    for (int bytes : {4, 3}) {
      const std::string peer = PixmanName(g, bytes);
      std::printf("  to %-10s vs pixman %d-bit:", g.name, 8 * bytes);
      if (!keeper.Has(peer)) {
        std::printf(" pixman not measured\n");
        continue;
      }
      for (int threads : {1, 0}) {
        // UseRealTime makes the library append "/real_time" to the reported name. RenderName
        // leaves that out, so it is added for the lookup; the pixman runs are registered without
        // UseRealTime and keep their plain names.
        const std::string name = RenderName(g, best, threads) + "/real_time";
        if (keeper.Has(name)) {
          // If ours takes 2 ms and pixman 6 ms, this prints 0.33x (3.0x faster).
          std::printf("  %s %s %.2fx (%.1fx faster)", simd::CpuLevelName(best),
                      threads == 1 ? "1 thread" : "default threads", keeper.Time(name) / keeper.Time(peer),
                      keeper.Time(peer) / keeper.Time(name));
        }
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The levels with rows of their own; best the highest this CPU runs.
  const CpuLevel levels[] = {CpuLevel::kC, CpuLevel::kSse2, CpuLevel::kAvx2, CpuLevel::kAvx512};
  CpuLevel best = CpuLevel::kC;
  // This works because levels goes upwards: the last one that fits stays in best. A CPU between
  // kSse2 and kAvx2 gets kSse2.
  for (CpuLevel level : levels) {
    if (level <= simd::DetectedCpuLevel()) best = level;
  }
  for (const Geometry& g : kFrames) {
#ifdef BENCH_HAVE_PIXMAN
    benchmark::RegisterBenchmark(PixmanName(g, 4).c_str(), RenderPixman, g, PIXMAN_x8r8g8b8)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(PixmanName(g, 3).c_str(), RenderPixman, g, PIXMAN_r8g8b8)
        ->Unit(benchmark::kMillisecond);
#endif
    for (CpuLevel level : levels) {
      if (level > best) continue;
      for (int threads : {1, 0}) {
        // Real time is taken because the work may be spread over threads, whose CPU time the main
        // thread's clock does not show.
        benchmark::RegisterBenchmark(RenderName(g, level, threads).c_str(), RenderAtLevel, g, level, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  // The blends, maps and preparations from here on appear in the library's own report only;
  // PrintRatios compares RenderWindow alone.
  for (CpuLevel level : levels) {
    if (level > best) continue;
    for (int threads : {1, 0}) {
      benchmark::RegisterBenchmark((std::string("Blend/1920x1080/") + simd::CpuLevelName(level) +
                                    (threads == 1 ? "/1_thread" : "/default_threads"))
                                       .c_str(),
                                   BlendAtLevel, level, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  const std::pair<const char*, MaskShape> shapes[] = {{"wipe-left", MaskShape::kWipeLeft},
                                                      {"circle-open", MaskShape::kCircleOpen},
                                                      {"dissolve", MaskShape::kDissolve}};
  for (const auto& shape : shapes) {
    for (CpuLevel level : levels) {
      if (level > best) continue;
      benchmark::RegisterBenchmark((std::string("MaskedBlend/") + shape.first + "/1920x1080/" +
                                    simd::CpuLevelName(level) + "/1_thread")
                                       .c_str(),
                                   MaskedBlendAtLevel, shape.second, level, 1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    benchmark::RegisterBenchmark((std::string("Map/") + shape.first + "/1920x1080").c_str(), MapOnce,
                                 shape.second)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Prepare/1920x1080", PrepareOnce, 1920, 1080)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Prepare/4000x3000", PrepareOnce, 4000, 3000)->Unit(benchmark::kMillisecond);
  // best is captured by value, since the callback is given the keeper alone.
  return bench::RunThenPrintRatios(argc, argv, TimeKeeper::Clock::kReal,
                                   [best](const TimeKeeper& keeper) { PrintRatios(keeper, best); });
}
