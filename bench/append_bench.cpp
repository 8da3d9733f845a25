// AppendFrame: whole pictures per second for stretched and centred
// pictures, and the throughput of many copies against a plain loop of the
// same writes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "Dravik.h"

namespace {

std::vector<unsigned char> Picture(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 31 + i / 997);
  return pixels;
}

size_t FrameBytes(int width, int height) {
  size_t luma = static_cast<size_t>(width) * height;
  return luma + 2 * (luma / 4);
}

HANDLE DevNull() {
  return CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe whose reader thread reads and drops everything until the write end closes.
class DrainedPipe {
 public:
  DrainedPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    read_ = ends[0];
    write_ = DravikHandleFromFd(ends[1]);
    reader_ = std::thread([this] {
      std::vector<char> chunk(1 << 20);
      while (read(read_, chunk.data(), chunk.size()) > 0) {
      }
    });
  }
  // The write end must be closed first.
  ~DrainedPipe() {
    reader_.join();
    close(read_);
  }
  HANDLE WriteHandle() const { return write_; }

 private:
  int read_ = -1;
  HANDLE write_ = nullptr;
  std::thread reader_;
};

// Args: frame width, frame height, picture width, picture height, copies.
void BM_AppendFrame(benchmark::State& state) {
  const int frameWidth = static_cast<int>(state.range(0));
  const int frameHeight = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2));
  const int height = static_cast<int>(state.range(3));
  const int copies = static_cast<int>(state.range(4));
  const auto picture = Picture(width, height);
  CDravik writer;
  if (writer.InitYUV(DevNull(), frameWidth, frameHeight, 1, 0x00202020u, 0) != 1) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(writer.AppendFrame(picture.data(), width, height, copies, nullptr));
  }
  writer.CloseFile();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * copies *
                          static_cast<int64_t>(6 + FrameBytes(frameWidth, frameHeight)));
}
BENCHMARK(BM_AppendFrame)
    ->ArgNames({"W", "H", "w", "h", "copies"})
    ->Args({720, 576, 1920, 1080, 1})
    ->Args({720, 576, 1920, 1080, 25})
    ->Args({720, 576, 640, 480, 1})
    ->Args({720, 576, 640, 480, 25})
    ->Args({1920, 1080, 2560, 1440, 1})
    ->Args({1920, 1080, 1280, 720, 1})
    ->Unit(benchmark::kMillisecond);

enum Output {
  kDevNull,
  kPipe
};

// 125 copies of a picture of the frame size, by AppendFrame (arg 3 = 1) or by
// a plain loop of the same writes of the same bytes (arg 3 = 0).
void BM_Copies(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool pipe = state.range(2) == kPipe;
  const bool append = state.range(3) != 0;
  constexpr int kCopies = 125;
  const auto picture = Picture(width, height);
  const std::vector<unsigned char> frame(FrameBytes(width, height), 0x80);
  DrainedPipe* drained = pipe ? new DrainedPipe : nullptr;
  HANDLE output = pipe ? drained->WriteHandle() : DevNull();
  CDravik writer;
  if (writer.InitYUV(output, width, height, 1, 0u, 0) != 1) {
    state.SkipWithError("cannot open the output");
  }
  for (auto _ : state) {
    if (append) {
      benchmark::DoNotOptimize(writer.AppendFrame(picture.data(), width, height, kCopies, nullptr));
    } else {
      for (int copy = 0; copy < kCopies; ++copy) {
        DWORD written = 0;
        WriteFile(output, "FRAME\n", 6, &written, nullptr);
        WriteFile(output, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr);
      }
    }
  }
  writer.CloseFile();
  delete drained;
  state.SetBytesProcessed(state.iterations() * kCopies * static_cast<int64_t>(6 + frame.size()));
}
BENCHMARK(BM_Copies)
    ->ArgNames({"W", "H", "pipe", "append"})
    ->ArgsProduct({{720}, {576}, {kDevNull, kPipe}, {1, 0}})
    ->ArgsProduct({{1920}, {1080}, {kDevNull, kPipe}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
