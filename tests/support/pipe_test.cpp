/*
 * Checks the three ways a TestPipe stops reading: the write end closes, the test closes the read
 * end, or the read limit is reached. Each test writes through WriteHandle, compares what Finish
 * returns with what was sent, and closes the write handle itself.
 */
#include "support/pipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Dravik.h"

namespace dravik::test {
namespace {

// What WriteFile reports once the reader has gone.
#ifdef _WIN32
constexpr DWORD kReaderGone = ERROR_NO_DATA;
#else
constexpr DWORD kReaderGone = ERROR_BROKEN_PIPE;
#endif

std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  // The quotient shifts the sequence so that it does not repeat every 256 bytes: byte 0 is 0, byte
  // 256 is 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

TEST(TestPipe, DeliversEveryByteAndEndsOnlyWhenTheWriteEndCloses) {
  TestPipe pipe;
  // Several times a pipe's buffer, so the writer blocks on the reader.
  const auto sent = Pattern(600 * 1000);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(pipe.WriteHandle(), sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr));
  EXPECT_EQ(sent.size(), written);
  EXPECT_FALSE(pipe.EndSeen());

  ASSERT_TRUE(CloseHandle(pipe.WriteHandle()));
  EXPECT_TRUE(pipe.WaitForEnd(std::chrono::seconds(20)));
  EXPECT_EQ(sent, pipe.Finish());
}

TEST(TestPipe, WritesFailOnceTheReadEndIsClosed) {
  TestPipe pipe;
  pipe.CloseReadEnd();
  const char byte = 'x';
  DWORD written = 0;
  EXPECT_FALSE(WriteFile(pipe.WriteHandle(), &byte, 1, &written, nullptr));
  EXPECT_EQ(kReaderGone, GetLastError());
  EXPECT_TRUE(pipe.Finish().empty());
  CloseHandle(pipe.WriteHandle());
}

TEST(TestPipe, BlockedWriteFailsWhenTheReaderStopsAtItsLimit) {
  TestPipe pipe(1000);
  // Far more than the limit and a pipe's buffer together, so the write is still blocked when the
  // reader leaves.
  const auto sent = Pattern(1 << 20);
  DWORD written = 0;
  EXPECT_FALSE(
      WriteFile(pipe.WriteHandle(), sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr));
  EXPECT_EQ(ERROR_BROKEN_PIPE, GetLastError());
  const auto read = pipe.Finish();
  EXPECT_EQ(std::vector<unsigned char>(sent.begin(), sent.begin() + 1000), read);
  // Stopping at the limit is not end-of-stream.
  EXPECT_FALSE(pipe.EndSeen());
  CloseHandle(pipe.WriteHandle());
}

}  // namespace
}  // namespace dravik::test
