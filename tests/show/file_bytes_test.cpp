/*
 * Tests the functions that read a whole file into memory, comparing what they return with bytes
 * written just before. They cover a read cancelled midway, sizes on and beside powers of two, and,
 * outside Windows, a named pipe whose length can't be known in advance.
 */
#include "show/picture/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#ifndef _WIN32
#  include <sys/stat.h>

#  include <cstdio>
#endif

#include "show/picture/picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(FileBytes, ACancelEndsTheReadBetweenBlocks) {
  const std::string path = testpic::TempFolder() + "/long.bin";
  testpic::WriteFile(path, std::vector<unsigned char>(size_t{8} << 20, 7));
  EXPECT_EQ(ReadFileBytes(path).size(), size_t{8} << 20);
  int asked = 0;
  uint64_t room = 0;
  try {
    // The third question answers yes, so the read must stop there: asked staying at 3 shows that
    // no question follows a yes. The full 8 MiB has been announced by then, although the read
    // never finishes.
    ReadFileBytes(
        path, [&](uint64_t bytes) { room = bytes; }, [&] { return ++asked == 3; });
    ADD_FAILURE() << "read to the end";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "cancelled");
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(room, uint64_t{8} << 20);
}

std::vector<unsigned char> Numbered(size_t size) {
  std::vector<unsigned char> bytes(size);
  // The pattern repeats every 251 bytes, which divides no power of two, so a block of such a size
  // read twice or out of place changes the result.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 31 % 251);
  return bytes;
}

TEST(FileBytes, EveryByteIsReadWhateverTheSizeAgainstTheBlocks) {
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{4096}, size_t{1} << 20, (size_t{1} << 20) + 1, (size_t{3} << 20) + 17}) {
    const std::string path = testpic::TempFolder() + "/sized.bin";
    const auto bytes = Numbered(size);
    testpic::WriteFile(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes) << size;
    const PixelBytes kept = ReadPictureFileBytes(path);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin(), bytes.end())) << size;
  }
}

#ifndef _WIN32
TEST(FileBytes, APipeOfUnknownLengthIsReadToItsEnd) {
  const std::string fifo = testpic::TempFolder() + "/list.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto bytes = Numbered((size_t{5} << 20) / 2 + 3);
  // Opening a pipe waits for its other end, so writer and reader need separate threads.
  std::thread writer([&] {
    FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  });
  const auto read = ReadAnyFileBytes(fifo);
  writer.join();
  EXPECT_EQ(read, bytes);
}
#endif

}  // namespace
}  // namespace dravik::show
