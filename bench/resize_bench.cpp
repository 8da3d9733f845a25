// Resize at the writer's common sizes, at every CPU level, against OpenCV's
// bilinear resize on one thread when it is installed. After the runs a table
// gives each level's time over OpenCV's, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "operations.h"
#include "time_keeper.h"

#ifdef BENCH_HAVE_OPENCV
#  include <opencv2/core.hpp>
#  include <opencv2/imgproc.hpp>
#endif

namespace {

using bench::TimeKeeper;
using simd::CpuLevel;

struct Geometry {
  const char* name;
  int srcWidth;
  int srcHeight;
  int dstWidth;
  int dstHeight;
};

// The first shrinks by 0.375 across and 0.533 down, the second enlarges by 3 and 2.25, the third
// shrinks by 0.48 and 0.36, so none of them keeps the picture's shape.
const Geometry kGeometries[] = {
    {"1920x1080_to_720x576", 1920, 1080, 720, 576},
    {"640x480_to_1920x1080", 640, 480, 1920, 1080},
    {"4000x3000_to_1920x1080", 4000, 3000, 1920, 1080},
};

std::vector<uint8_t> Picture(int width, int height) {
  std::vector<uint8_t> bytes(3 * static_cast<size_t>(width) * height);
  uint32_t state = 12345u;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// The kernels are picked and both buffers made before the loop, so the time covers the resizing
// and the check of its status.
void ResizeAtLevel(benchmark::State& state, Geometry g, CpuLevel level) {
  const tessaline::Kernels kernels = tessaline::KernelsFor(level);
  std::vector<uint8_t> src = Picture(g.srcWidth, g.srcHeight);
  std::vector<uint8_t> dst(3 * static_cast<size_t>(g.dstWidth) * g.dstHeight);
  // The factors are target over source, so a value below 1 shrinks: 720 / 1920 = 0.375.
  const double xFactor = static_cast<double>(g.dstWidth) / g.srcWidth;
  const double yFactor = static_cast<double>(g.dstHeight) / g.srcHeight;
  for (auto _ : state) {
    // Both steps are in bytes, three to a pixel with no padding between rows, and the rectangle
    // covers the whole source.
    int status = tessaline::Resize(kernels, src.data(), {g.srcWidth, g.srcHeight}, 3 * g.srcWidth,
                                   {0, 0, g.srcWidth, g.srcHeight}, dst.data(), 3 * g.dstWidth,
                                   {g.dstWidth, g.dstHeight}, xFactor, yFactor, TESSALINE_LINEAR);
    if (status != TESSALINE_OK) state.SkipWithError("resize refused its arguments");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

#ifdef BENCH_HAVE_OPENCV
void ResizeOpenCv(benchmark::State& state, Geometry g) {
  // The setting holds for the whole process. It keeps OpenCV from sharing the work among threads,
  // which would spoil the comparison.
  cv::setNumThreads(1);
  std::vector<uint8_t> bytes = Picture(g.srcWidth, g.srcHeight);
  // src uses bytes in place without a copy, so bytes must outlive it. dst already has the size and
  // type the resize asks for, so nothing is allocated for it in the loop.
  cv::Mat src(g.srcHeight, g.srcWidth, CV_8UC3, bytes.data());
  cv::Mat dst(g.dstHeight, g.dstWidth, CV_8UC3);
  for (auto _ : state) {
    cv::resize(src, dst, cv::Size(g.dstWidth, g.dstHeight), 0, 0, cv::INTER_LINEAR);
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
}
#endif

std::string LevelName(const Geometry& g, CpuLevel level) {
  return std::string("Resize/") + g.name + "/" + simd::CpuLevelName(level);
}

std::string OpenCvName(const Geometry& g) {
  return std::string("OpenCV_resize/") + g.name;
}

void PrintRatios(const TimeKeeper& keeper, CpuLevel best) {
  std::printf("\nResize time over OpenCV cv::resize INTER_LINEAR (one thread), same run:\n");
  for (const Geometry& g : kGeometries) {
    if (!keeper.Has(OpenCvName(g))) {
      std::printf("  %-24s OpenCV not measured\n", g.name);
      continue;
    }
    std::printf("  %-24s", g.name);
    // This counts through the enum's values, so it relies on them running from 0 without gaps.
    // Levels with no time, such as runs filtered out, are passed over.
    for (int l = 0; l <= static_cast<int>(best); ++l) {
      std::string name = LevelName(g, static_cast<CpuLevel>(l));
      if (!keeper.Has(name)) continue;
      std::printf("  %s %.2fx", simd::CpuLevelName(static_cast<CpuLevel>(l)),
                  keeper.Time(name) / keeper.Time(OpenCvName(g)));
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CpuLevel best = simd::DetectedCpuLevel();
  for (const Geometry& g : kGeometries) {
#ifdef BENCH_HAVE_OPENCV
    benchmark::RegisterBenchmark(OpenCvName(g).c_str(), ResizeOpenCv, g)->Unit(benchmark::kMillisecond);
#endif
    // The same walk as in PrintRatios, up to the detected level, so the CPU is not asked for
    // instructions above it.
    for (int l = 0; l <= static_cast<int>(best); ++l) {
      CpuLevel level = static_cast<CpuLevel>(l);
      benchmark::RegisterBenchmark(LevelName(g, level).c_str(), ResizeAtLevel, g, level)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // The table needs best as well as the keeper, so the lambda carries a copy of it.
  return bench::RunThenPrintRatios(argc, argv, TimeKeeper::Clock::kReal,
                                   [best](const TimeKeeper& keeper) { PrintRatios(keeper, best); });
}
