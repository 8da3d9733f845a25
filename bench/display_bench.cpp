// The display converters against libyuv in the same run, one thread: the
// 32-, 24- and 16-bit formats (top-down and bottom-up) at every CPU level
// against I420ToARGB, I420ToRGB24, I420ToRGB565 and I420ToARGB1555, and the
// doubled 32-bit frame against I420Scale (bilinear, 2x) then I420ToARGB;
// the palette format (top-down and doubled) against the 32-bit one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/convert.h"
#include "libyuv_cap.h"
#include "simd/cpu.h"
#include "time_keeper.h"

namespace {

using bench::TimeKeeper;
using dravik::display::Format;
using simd::CpuLevel;

struct Size {
  const char* name;
  int width;
  int height;
};

const Size kSizes[] = {{"720x576", 720, 576}, {"1920x1080", 1920, 1080}};

// baseline is the libyuv function's name as it stands in the benchmark names; PrintRatios uses it
// to find the time to divide by.
struct Case {
  const char* name;
  Format format;
  const char* baseline;
};

// The order matters: main passes an entry's index to Libyuv as which, and both the pixel sizes and
// the switch there follow this order. A format added or moved here has to be added or moved there
// too.
const Case kCases[] = {{"Bgra32", Format::kBgra32, "I420ToARGB"},
                       {"Bgr24", Format::kBgr24, "I420ToRGB24"},
                       {"Rgb565", Format::kRgb565, "I420ToRGB565"},
                       {"Rgb555", Format::kRgb555, "I420ToARGB1555"}};

// A frame of random samples, seed 1.
struct Frame {
  // The top byte of each state is taken because the low bits of such a generator, modulo 2^32,
  // repeat after short periods. From seed 1 the first state is 1015568748, so the first sample is
  // 60.
  explicit Frame(const Size& s) : width(s.width), height(s.height), bytes(s.width * s.height * 3 / 2) {
    uint32_t state = 1;
    for (uint8_t& b : bytes) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<uint8_t>(state >> 24);
    }
  }
  const uint8_t* y() const { return bytes.data(); }
  const uint8_t* u() const { return bytes.data() + width * height; }
  // The three planes lie end to end without padding. At 720x576 u starts at byte 414720 and v at
  // 414720 + 103680 = 518400, and the whole frame is 622080 bytes.
  const uint8_t* v() const { return u() + width * height / 4; }
  // The pointers lead into bytes, so the Frame has to outlive their use.
  dravik::display::Planes planes() const {
    return {y(), width, u(), width / 2, v(), width / 2, width, height};
  }
  int width, height;
  std::vector<uint8_t> bytes;
};

// family is 0 for top-down, 1 for bottom-up and 2 for doubled, the same numbers that index
// kFamilyNames. The frame, the row functions and the output are set up before the loop, so only
// the conversion is timed.
void Ours(benchmark::State& state, Size s, Format format, CpuLevel level, int family) {
  const Frame frame(s);
  const dravik::display::Rows rows = dravik::display::RowsFor(level);
  const int scale = family == 2 ? 2 : 1;
  // Rows follow each other without padding. With 4 bytes a pixel, a doubled 720x576 frame gets a
  // step of 4 * 2 * 720 = 5760 bytes and 1152 rows.
  const int step = dravik::display::BytesPerPixel(format) * scale * s.width;
  std::vector<uint8_t> out(static_cast<size_t>(step) * scale * s.height);
  for (auto _ : state) {
    if (family == 2) {
      dravik::display::ConvertDoubled(rows, format, frame.planes(), {out.data(), step});
    } else {
      dravik::display::ConvertPairs(rows, format, frame.planes(), {out.data(), step}, family == 1);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

#ifdef BENCH_HAVE_LIBYUV
void Libyuv(benchmark::State& state, Size s, int which, CpuLevel level) {
  // The cap has to be a named object that lives through the loop: it masks libyuv's CPU flags, and
  // its destructor lifts the mask again before the next benchmark.
  const bench::LibyuvCap cap(level);
  const Frame frame(s);
  const int bytes[] = {4, 3, 2, 2};
  std::vector<uint8_t> out(static_cast<size_t>(bytes[which]) * s.width * s.height);
  const int step = bytes[which] * s.width;
  for (auto _ : state) {
    const int w = s.width, h = s.height, c = s.width / 2;
    switch (which) {
      case 0:
        libyuv::I420ToARGB(frame.y(), w, frame.u(), c, frame.v(), c, out.data(), step, w, h);
        break;
      case 1:
        libyuv::I420ToRGB24(frame.y(), w, frame.u(), c, frame.v(), c, out.data(), step, w, h);
        break;
      case 2:
        libyuv::I420ToRGB565(frame.y(), w, frame.u(), c, frame.v(), c, out.data(), step, w, h);
        break;
      default:
        libyuv::I420ToARGB1555(frame.y(), w, frame.u(), c, frame.v(), c, out.data(), step, w, h);
        break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The counterpart of the doubled family: libyuv is timed over two passes, with a scaled I420 frame
// in between.
void LibyuvScaleThenArgb(benchmark::State& state, Size s, CpuLevel level) {
  const bench::LibyuvCap cap(level);
  const Frame frame(s);
  const int w = 2 * s.width, h = 2 * s.height;
  // At 720x576 the scaled frame is 1440x1152, so 2488320 bytes with its chroma, laid out like the
  // planes of Frame.
  std::vector<uint8_t> scaled(static_cast<size_t>(w) * h * 3 / 2);
  std::vector<uint8_t> out(static_cast<size_t>(4) * w * h);
  uint8_t* y = scaled.data();
  uint8_t* u = y + w * h;
  uint8_t* v = u + w * h / 4;
  for (auto _ : state) {
    libyuv::I420Scale(frame.y(), s.width, frame.u(), s.width / 2, frame.v(), s.width / 2, s.width, s.height,
                      y, w, u, w / 2, v, w / 2, w, h, libyuv::kFilterBilinear);
    libyuv::I420ToARGB(y, w, u, w / 2, v, w / 2, out.data(), 4 * w, w, h);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
#endif

const char* const kFamilyNames[] = {"", "BottomUp", "Doubled"};

// main registers under this name and PrintRatios looks times up by it, so a change to the pattern
// reaches both. Rgb565 with family 1 at 720x576 begins with "Rgb565BottomUp/" and ends with
// "/720x576".
std::string OursName(const std::string& format, int family, CpuLevel level, const Size& s) {
  return format + kFamilyNames[family] + "/" + simd::CpuLevelName(level) + "/" + s.name;
}
// libyuv at the instruction sets of our level (all it has above AVX2).
std::string TheirsName(const std::string& baseline, CpuLevel level, const Size& s) {
  return "libyuv_" + baseline + "/" + bench::LibyuvLevelName(level) + "/" + s.name;
}

void PrintRatios(const TimeKeeper& keeper) {
  std::printf("\nTime over libyuv's, same run, one thread (lower is faster):\n  %-44s", "");
  for (const Size& s : kSizes) std::printf(" %10s", s.name);
  std::printf("\n");
  const auto row = [&](const std::string& label, const std::string& ours, const std::string& theirs,
                       int family, CpuLevel level, CpuLevel theirLevel) {
    std::printf("  %-52s", label.c_str());
    for (const Size& s : kSizes) {
      std::printf(" %10s",
                  keeper.Ratio(OursName(ours, family, level, s), TheirsName(theirs, theirLevel, s)).c_str());
    }
    std::printf("\n");
  };
  // Each level against libyuv at the same.
  for (CpuLevel level : simd::LevelsOfThisCpu()) {
    // Above AVX2 the libyuv name says "all" whatever the level, and LibyuvLevels adds that run
    // once, so several of our levels may be divided by the same libyuv time.
    const CpuLevel theirs = level;
    const std::string at =
        std::string("/") + simd::CpuLevelName(level) + " / " + bench::LibyuvLevelName(theirs);
    for (const Case& c : kCases) {
      for (int family = 0; family < 2; ++family) {
        row(std::string(c.name) + kFamilyNames[family] + at + " " + c.baseline, c.name, c.baseline, family,
            level, theirs);
      }
    }
    // Among the formats in kCases only the 32-bit one is run doubled, so this line stands outside
    // the loop over them.
    row("Bgra32Doubled" + at + " I420Scale + I420ToARGB", "Bgra32", "I420Scale_I420ToARGB", 2, level, theirs);
  }
  std::printf("\nPalette8 time over Bgra32's at the same level, same run (lower is faster):\n");
  for (CpuLevel level : simd::LevelsOfThisCpu()) {
    // Family 1 is left out because main registers no bottom-up Palette8 run.
    for (int family : {0, 2}) {
      std::printf("  %-44s",
                  ("Palette8" + std::string(kFamilyNames[family]) + "/" + simd::CpuLevelName(level)).c_str());
      for (const Size& s : kSizes) {
        std::printf(" %10s",
                    keeper.Ratio(OursName("Palette8", family, level, s), OursName("Bgra32", family, level, s))
                        .c_str());
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Size& s : kSizes) {
#ifdef BENCH_HAVE_LIBYUV
    for (CpuLevel level : bench::LibyuvLevels()) {
      for (int i = 0; i < 4; ++i) {
        benchmark::RegisterBenchmark(TheirsName(kCases[i].baseline, level, s).c_str(), Libyuv, s, i, level)
            ->Unit(benchmark::kMicrosecond);
      }
      benchmark::RegisterBenchmark(TheirsName("I420Scale_I420ToARGB", level, s).c_str(), LibyuvScaleThenArgb,
                                   s, level)
          ->Unit(benchmark::kMicrosecond);
    }
#endif
    for (CpuLevel level : simd::LevelsOfThisCpu()) {
      for (const Case& c : kCases) {
        for (int family = 0; family < 2; ++family) {
          benchmark::RegisterBenchmark(OursName(c.name, family, level, s).c_str(), Ours, s, c.format, level,
                                       family)
              ->Unit(benchmark::kMicrosecond);
        }
      }
      benchmark::RegisterBenchmark(OursName("Bgra32", 2, level, s).c_str(), Ours, s, Format::kBgra32, level,
                                   2)
          ->Unit(benchmark::kMicrosecond);
      for (int family : {0, 2}) {
        benchmark::RegisterBenchmark(OursName("Palette8", family, level, s).c_str(), Ours, s,
                                     Format::kPalette8, level, family)
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  // CPU time suits these runs because each stays on one thread. PrintRatios is handed over as a
  // callback, since it needs the times of finished runs.
  return bench::RunThenPrintRatios(argc, argv, TimeKeeper::Clock::kCpu, PrintRatios);
}
