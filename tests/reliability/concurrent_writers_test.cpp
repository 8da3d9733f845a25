// Many writers on many threads at once, each with its own stream: every
// stream is byte for byte the one the same calls give on one thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Dravik.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

constexpr int kWriters = 8;

// Writer `index`'s whole stream: its own frame size, background and
// pictures, smaller, equal and larger than the frame, one pre-scaled.
void WriteStream(int index, const std::string& path) {
  const int width = 64 + 16 * index, height = 48 + 8 * index;
  CDravik writer(index % 2);
  HANDLE output = CreateOutputFile(path);
  if (index % 3 == 0) {
    writer.InitYUV(output, width, height, 29.97, 0x00010203u * index, 0, 0);
  } else {
    writer.InitYUV(output, width, height, index % 2, 0x00102030u * index, 1, index % 2);
  }
  const uint8_t shade = static_cast<uint8_t>(20 * index);
  std::vector<uint8_t> smaller = SolidPicture(width / 2 + 1, height / 3, shade, 100, 200);
  std::vector<uint8_t> larger = SolidPicture(width + 30, height / 2, 200, shade, 100);
  std::vector<uint8_t> equal = SolidPicture(width, height, 100, 200, shade);
  for (int round = 0; round < 3; ++round) {
    writer.AppendFrame(smaller.data(), width / 2 + 1, height / 3, 2, nullptr);
    writer.AppendFrame(larger.data(), width + 30, height / 2, 1, nullptr);
    writer.AppendFrame(equal.data(), width, height, 2, nullptr);
  }
  BITMAPINFOHEADER header{};
  header.biWidth = width + 30;
  header.biHeight = height / 2;
  unsigned char* resampled = nullptr;
  ResampleBitmap(larger.data(), header, &resampled, width - 3, height - 5);
  writer.AppendFrame(resampled, (width - 3 + 3) / 4 * 4, height - 5, 3, nullptr);
  std::free(resampled);
  writer.CloseFile();
}

TEST(ConcurrentWriters, EachStreamMatchesItsSingleThreadedReference) {
  TempDir dir;
  std::vector<std::vector<uint8_t>> references;
  for (int i = 0; i < kWriters; ++i) {
    WriteStream(i, dir.File("reference_" + std::to_string(i)));
    references.push_back(ReadFileBytes(dir.Path() / ("reference_" + std::to_string(i))));
    ASSERT_GT(references.back().size(), 0u);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
      threads.emplace_back(WriteStream, i, dir.File("concurrent_" + std::to_string(i)));
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kWriters; ++i) {
      EXPECT_EQ(ReadFileBytes(dir.Path() / ("concurrent_" + std::to_string(i))), references[i])
          << "writer " << i;
    }
  }
}

}  // namespace
}  // namespace dravik::test
