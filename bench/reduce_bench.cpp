// The show's reduction of a 3000 x 2000 picture into 720 x 576 and
// 1920 x 1080 at every CPU level this machine runs, one thread. After the
// runs a table gives each level's time over the C rows', measured in the
// same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "show/reduce_rows.h"
#include "time_keeper.h"

namespace {

using bench::TimeKeeper;
using dravik::show::ReducePictureWith;
using dravik::show::ReduceRowsFor;
using simd::CpuLevel;

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

struct Size {
  const char* name;
  int width;
  int height;
};

const Size kSizes[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

// Built at the first call and then kept: 3 * 3000 * 2000 = 18000000 bytes. Each level and size
// therefore reduces the same picture.
const std::vector<unsigned char>& Picture() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(3 * static_cast<size_t>(kWidth) * kHeight);
    uint32_t state = 12345u;
    for (unsigned char& v : b) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes each time
      // the program runs.
      state = state * 1664525u + 1013904223u;
      v = static_cast<unsigned char>(state >> 24);
    }
    return b;
  }();
  return bytes;
}

// main registers and PrintRatios looks up under this name, so both have to go through it.
std::string Name(CpuLevel level, const Size& s) {
  return std::string("Reduce/") + simd::CpuLevelName(level) + "/" + s.name;
}

// The row functions are picked and the output is allocated ahead of the loop, which leaves them
// out of the time.
void Reduce(benchmark::State& state, CpuLevel level, Size s) {
  const auto rows = ReduceRowsFor(level);
  std::vector<unsigned char> out(3 * static_cast<size_t>(s.width) * s.height);
  for (auto _ : state) {
    if (!ReducePictureWith(rows, Picture().data(), kWidth, kHeight, out.data(), s.width, s.height)) {
      state.SkipWithError("out of memory");
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void PrintRatios(const TimeKeeper& keeper) {
  std::printf("\nTime over the C rows', same run, one thread (lower is faster):\n  %-12s", "");
  for (const Size& s : kSizes) std::printf(" %10s", s.name);
  std::printf("\n");
  // Each level is divided by kC's time at the same size. On kC's own line both names are the same,
  // so a time is compared with itself.
  for (CpuLevel level : simd::LevelsOfThisCpu()) {
    std::printf("  %-12s", simd::CpuLevelName(level));
    for (const Size& s : kSizes)
      std::printf(" %10s", keeper.Ratio(Name(level, s), Name(CpuLevel::kC, s)).c_str());
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Size& s : kSizes) {
    // The kC run of a size is the divisor for that size's whole column.
    for (CpuLevel level : simd::LevelsOfThisCpu()) {
      benchmark::RegisterBenchmark(Name(level, s).c_str(), Reduce, level, s)->Unit(benchmark::kMillisecond);
    }
  }
  return bench::RunThenPrintRatios(argc, argv, TimeKeeper::Clock::kCpu, PrintRatios);
}
