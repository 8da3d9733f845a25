// Set, copy, mirror, swap and convert at every CPU level, and the writer's
// ImageToYUV at the process's level (TESSALINE_CPU caps it), against memcpy of
// the same bytes and libyuv's RAWToI420 and RGB24ToI420 (flipped) when it is
// installed. After the runs a table gives each time over its baseline's,
// measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Dravik.h"
#include "libyuv_cap.h"
#include "operations.h"
#include "simd/cpu.h"
#include "time_keeper.h"

namespace {

using bench::TimeKeeper;
using simd::CpuLevel;

// A packed picture takes 3 bytes a pixel and an I420 frame 1.5: 720x576 gives 1,244,160 and
// 622,080. Both products are taken in size_t, and frameBytes is exact only for even sizes.
struct Size {
  const char* name;
  int width;
  int height;
  size_t pixelBytes() const { return 3 * static_cast<size_t>(width) * height; }
  size_t frameBytes() const { return static_cast<size_t>(width) * height * 3 / 2; }
};

// The names end the benchmark names and head the table's columns. Widths and heights must stay
// even: Frame halves the width and quarters the luma count without rounding up.
const Size kSizes[] = {
    {"720x576", 720, 576},
    {"1280x720", 1280, 720},
    {"1920x1080", 1920, 1080},
    {"3840x2160", 3840, 2160},
};

// Fills the picture from a fixed seed, so each benchmark of a size reads the same bytes in every
// run.
std::vector<uint8_t> Picture(const Size& s) {
  std::vector<uint8_t> bytes(s.pixelBytes());
  uint32_t state = 12345u;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat quickly; the
    // lowest one just alternates.
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// The three plane starts and steps of an I420 frame.
struct Frame {
  // One buffer holds the three planes end to end: for 720x576 they start at 0, 414,720 and
  // 518,400. The pointers lead into bytes, so a copied Frame would still point at the first one's
  // buffer.
  explicit Frame(const Size& s) : bytes(s.frameBytes()) {
    const size_t luma = static_cast<size_t>(s.width) * s.height;
    planes[0] = bytes.data();
    planes[1] = planes[0] + luma;
    planes[2] = planes[1] + luma / 4;
    steps[0] = s.width;
    steps[1] = steps[2] = s.width / 2;
  }
  std::vector<uint8_t> bytes;
  uint8_t* planes[3];
  int steps[3];
};

// A run marked with an error is left out by TimeKeeper::ReportRuns, so its ratio shows as a dash
// instead of a misleading number.
void Check(benchmark::State& state, int status) {
  if (status != TESSALINE_OK) state.SkipWithError("the operation refused its arguments");
}

// Call it after the timed loop, when iterations() is the full count.
void CountBytes(benchmark::State& state, size_t bytesPerRun) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerRun));
}

void Memcpy(benchmark::State& state, Size s) {
  std::vector<uint8_t> src = Picture(s), dst(s.pixelBytes());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), dst.size());
    // Nothing reads dst, so the compiler could drop the copy. This makes the pointer escape, and
    // ClobberMemory makes the writes count as seen; the other loops do the same.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, dst.size());
}

void SetAt(benchmark::State& state, Size s, CpuLevel level) {
  // The kernels are looked up before the loop, so the choice of level isn't part of the time.
  const tessaline::Kernels k = tessaline::KernelsFor(level);
  std::vector<uint8_t> dst(s.pixelBytes());
  // Three different bytes, so the fill has a period of three and can't be done by repeating a
  // single byte.
  const uint8_t value[3] = {0x20, 0x80, 0xE0};
  for (auto _ : state) {
    Check(state, tessaline::Set(k, value, dst.data(), 3 * s.width, {s.width, s.height}));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, dst.size());
}

// Takes no level, since Copy is called without kernels; the table therefore has one row for it.
void CopyRegion(benchmark::State& state, Size s) {
  std::vector<uint8_t> src = Picture(s), dst(s.pixelBytes());
  for (auto _ : state) {
    Check(state, tessaline::Copy(src.data(), 3 * s.width, dst.data(), 3 * s.width, {s.width, s.height}));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, dst.size());
}

// The axis is 0, 1 or 2, the index of its name in kAxisNames.
void MirrorAt(benchmark::State& state, Size s, CpuLevel level, int axis) {
  const tessaline::Kernels k = tessaline::KernelsFor(level);
  std::vector<uint8_t> src = Picture(s), dst(s.pixelBytes());
  for (auto _ : state) {
    Check(state,
          tessaline::Mirror(k, src.data(), 3 * s.width, dst.data(), 3 * s.width, {s.width, s.height}, axis));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, dst.size());
}

void SwapAt(benchmark::State& state, Size s, CpuLevel level) {
  const tessaline::Kernels k = tessaline::KernelsFor(level);
  std::vector<uint8_t> image = Picture(s);
  // Exchanges the first and third channel in place. Each run works on the result of the last, so
  // two runs restore the picture, and the work doesn't depend on which order it finds.
  const int order[3] = {2, 1, 0};
  for (auto _ : state) {
    Check(state, tessaline::SwapChannels(k, image.data(), 3 * s.width, {s.width, s.height}, order));
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, image.size());
}

void ConvertAt(benchmark::State& state, Size s, CpuLevel level) {
  const tessaline::Kernels k = tessaline::KernelsFor(level);
  std::vector<uint8_t> src = Picture(s);
  Frame frame(s);
  for (auto _ : state) {
    Check(state, tessaline::RgbToYCbCr420(k, src.data(), 3 * s.width, frame.planes, frame.steps,
                                          {s.width, s.height}));
    benchmark::DoNotOptimize(frame.bytes.data());
    benchmark::ClobberMemory();
  }
  // Counts the source, 3 bytes a pixel, though the frame written is half that; the rate is thus
  // per byte of RGB read.
  CountBytes(state, src.size());
}

// Times the conversion alone: the writer is set up on /dev/null before the loop and closed after
// it. The level isn't an argument, so ImageToYuvName puts the process's level into the name.
void ImageToYuv(benchmark::State& state, Size s) {
  CDravik writer;
  const int fd = open("/dev/null", O_WRONLY);
  if (writer.InitYUV(DravikHandleFromFd(fd), s.width, s.height, 1, 0, 1) != 1) {
    state.SkipWithError("InitYUV refused the size");
    return;
  }
  std::vector<uint8_t> src = Picture(s);
  Frame frame(s);
  for (auto _ : state) {
    writer.ImageToYUV(src.data(), frame.bytes.data());
    benchmark::DoNotOptimize(frame.bytes.data());
    benchmark::ClobberMemory();
  }
  writer.CloseFile();
  CountBytes(state, src.size());
}

#ifdef BENCH_HAVE_LIBYUV
void LibyuvRawToI420(benchmark::State& state, Size s, CpuLevel level) {
  // Built before the loop and kept until the function returns, so it is in place for every timed
  // call.
  const bench::LibyuvCap cap(level);
  std::vector<uint8_t> src = Picture(s);
  Frame f(s);
  for (auto _ : state) {
    libyuv::RAWToI420(src.data(), 3 * s.width, f.planes[0], f.steps[0], f.planes[1], f.steps[1], f.planes[2],
                      f.steps[2], s.width, s.height);
    benchmark::DoNotOptimize(f.bytes.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, src.size());
}

void LibyuvRgb24ToI420Flipped(benchmark::State& state, Size s, CpuLevel level) {
  const bench::LibyuvCap cap(level);
  std::vector<uint8_t> src = Picture(s);
  Frame f(s);
  for (auto _ : state) {
    // A negative height is libyuv's way to ask for a flip: the source is read from its last row
    // up. RGB24 is B,G,R in memory, where RAW is R,G,B.
    libyuv::RGB24ToI420(src.data(), 3 * s.width, f.planes[0], f.steps[0], f.planes[1], f.steps[1],
                        f.planes[2], f.steps[2], s.width, -s.height);
    benchmark::DoNotOptimize(f.bytes.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, src.size());
}

// Out of place: libyuv has no exchange in place.
void LibyuvRawToRgb24(benchmark::State& state, Size s, CpuLevel level) {
  const bench::LibyuvCap cap(level);
  std::vector<uint8_t> src = Picture(s), dst(s.pixelBytes());
  for (auto _ : state) {
    libyuv::RAWToRGB24(src.data(), 3 * s.width, dst.data(), 3 * s.width, s.width, s.height);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  CountBytes(state, src.size());
}
#endif

// Counts up from 0, so the CpuLevel values must stay consecutive. The bound is the detected level,
// not the capped one that ImageToYuvName uses.
std::vector<CpuLevel> Levels() {
  std::vector<CpuLevel> levels;
  for (int l = 0; l <= static_cast<int>(simd::DetectedCpuLevel()); ++l) {
    levels.push_back(static_cast<CpuLevel>(l));
  }
  return levels;
}

const char* const kAxisNames[] = {"rows", "columns", "both"};

// These strings are also the keys TimeKeeper stores times under, so main and PrintRatios must
// build them alike. "Copy" at the first size gives "Copy/720x576".
std::string Name(const char* operation, const Size& s) {
  return std::string(operation) + "/" + s.name;
}
// PrintRatios reaches the same key through the shorter overload, by passing the operation with "/"
// and the level already appended.
std::string Name(const std::string& operation, CpuLevel level, const Size& s) {
  return operation + "/" + simd::CpuLevelName(level) + "/" + s.name;
}
std::string MirrorName(int axis) {
  return std::string("Mirror_") + kAxisNames[axis];
}
std::string ImageToYuvName() {
  return std::string("ImageToYUV_") + simd::CpuLevelName(simd::CappedCpuLevel());
}
// libyuv at the instruction sets of a level of ours.
std::string Libyuv(const char* function, CpuLevel level) {
  return std::string("libyuv_") + function + "/" + bench::LibyuvLevelName(level);
}

// Prints one ratio per size. A benchmark that was filtered out, failed or was never registered
// gives a dash, so the table needs no check for libyuv.
void PrintRow(const TimeKeeper& keeper, const std::string& label, const std::string& operation,
              const char* baseline) {
  std::printf("  %-40s", label.c_str());
  for (const Size& s : kSizes) {
    std::printf(" %10s", keeper.Ratio(Name(operation.c_str(), s), Name(baseline, s)).c_str());
  }
  std::printf("\n");
}

void PrintRatios(const TimeKeeper& keeper) {
  // The two spaces and the widths 40 and 10 repeat those of PrintRow; change them together or the
  // columns shift.
  std::printf("\nTime over the baseline's, same run (lower is faster):\n  %-40s", "");
  for (const Size& s : kSizes) std::printf(" %10s", s.name);
  std::printf("\n");
  PrintRow(keeper, "Copy / memcpy", "Copy", "memcpy");
  for (CpuLevel level : Levels()) {
    const std::string at = std::string("/") + simd::CpuLevelName(level);
    PrintRow(keeper, "Set" + at + " / memcpy", "Set" + at, "memcpy");
    for (int axis = 0; axis < 3; ++axis) {
      PrintRow(keeper, MirrorName(axis) + at + " / memcpy", MirrorName(axis) + at, "memcpy");
    }
    PrintRow(keeper, "Swap" + at + " / memcpy", "Swap" + at, "memcpy");
  }
  // Against libyuv at the same instruction sets (all of them for AVX-512).
  for (CpuLevel level : Levels()) {
    const std::string at = std::string("/") + simd::CpuLevelName(level);
    // Above AVX2 the label says "all", since libyuv then runs with all its instruction sets rather
    // than those of the same level.
    const std::string versus =
        std::string(" / ") + (level > CpuLevel::kAvx2 ? "all" : simd::CpuLevelName(level));
    PrintRow(keeper, "Swap" + at + versus + " RAWToRGB24", "Swap" + at, Libyuv("RAWToRGB24", level).c_str());
    PrintRow(keeper, "Convert" + at + versus + " RAWToI420", "Convert" + at,
             Libyuv("RAWToI420", level).c_str());
  }
  const CpuLevel process = simd::CappedCpuLevel();
  PrintRow(keeper, ImageToYuvName() + " / RGB24ToI420 flipped, all", ImageToYuvName(),
           Libyuv("RGB24ToI420_flipped", CpuLevel::kHighest).c_str());
  // Adds a comparison at equal instruction sets. Above AVX2 the row before already is that
  // comparison.
  if (process <= CpuLevel::kAvx2) {
    PrintRow(keeper, ImageToYuvName() + " / RGB24ToI420 flipped, " + simd::CpuLevelName(process),
             ImageToYuvName(), Libyuv("RGB24ToI420_flipped", process).c_str());
  }
}

// Serves the benchmarks that take only a size. The unit matters beyond display: the times
// TimeKeeper reads are scaled to it, so both sides of a ratio must be registered with the same
// one.
void Register(const std::string& name, void (*run)(benchmark::State&, Size), const Size& s) {
  benchmark::RegisterBenchmark(name.c_str(), run, s)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Size is the outer loop, so a baseline and the operations divided by it are registered, and by
  // default run, close together.
  for (const Size& s : kSizes) {
    Register(Name("memcpy", s), Memcpy, s);
#ifdef BENCH_HAVE_LIBYUV
    for (CpuLevel level : bench::LibyuvLevels()) {
      // RegisterBenchmark copies s and level into the benchmark, so nothing refers to the loop
      // variables when it runs later.
      const auto add = [&](const char* function, void (*run)(benchmark::State&, Size, CpuLevel)) {
        benchmark::RegisterBenchmark(Name(Libyuv(function, level).c_str(), s).c_str(), run, s, level)
            ->Unit(benchmark::kMicrosecond);
      };
      add("RAWToI420", LibyuvRawToI420);
      // The function names given here are spelled again in PrintRatios; a mismatch would turn that
      // row into dashes.
      add("RGB24ToI420_flipped", LibyuvRgb24ToI420Flipped);
      add("RAWToRGB24", LibyuvRawToRgb24);
    }
#endif
    Register(Name("Copy", s), CopyRegion, s);
    Register(Name(ImageToYuvName().c_str(), s), ImageToYuv, s);
    for (CpuLevel level : Levels()) {
      benchmark::RegisterBenchmark(Name("Set", level, s).c_str(), SetAt, s, level)
          ->Unit(benchmark::kMicrosecond);
      for (int axis = 0; axis < 3; ++axis) {
        benchmark::RegisterBenchmark(Name(MirrorName(axis), level, s).c_str(), MirrorAt, s, level, axis)
            ->Unit(benchmark::kMicrosecond);
      }
      benchmark::RegisterBenchmark(Name("Swap", level, s).c_str(), SwapAt, s, level)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(Name("Convert", level, s).c_str(), ConvertAt, s, level)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return bench::RunThenPrintRatios(argc, argv, TimeKeeper::Clock::kCpu, PrintRatios);
}
