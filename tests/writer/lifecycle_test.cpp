// Construction, re-opening, CloseFile, copying and handle ownership.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/pipe.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Follows a writer from construction to closing and checks who owns its three buffers and its
// output handle. CloseFile gives up the frame buffer and the handle, while the canvas and the
// working buffer stay for the next opening of the same size; the destructor leaves the handle
// open. The tests look at the public members directly, count allocations inside an AllocFailure
// scope, and use pipes to see when a handle is really closed.
TEST(Construction, StartsWithA60x30FrameAndNoOutput) {
  CDravik writer;
  EXPECT_EQ(writer.m_bWriteHeaders, 1);
  EXPECT_EQ(writer.m_bDebugCopy, 0);
  EXPECT_NE(writer.m_pFrame, nullptr);
  EXPECT_NE(writer.m_pCanvas, nullptr);
  EXPECT_NE(writer.m_pFlipped, nullptr);
  EXPECT_EQ(writer.m_hOutput, nullptr);
  EXPECT_EQ(writer.m_hDebugCopy, nullptr);
  EXPECT_EQ(writer.m_nWidth, 60);
  EXPECT_EQ(writer.m_nHeight, 30);
  EXPECT_EQ(writer.m_nLumaSize, 1800u);
  EXPECT_EQ(writer.m_dFrameRate, 0.0);
  EXPECT_EQ(writer.m_crBackground, 0u);
  EXPECT_EQ(writer.m_bHeaderWritten, 0);
  EXPECT_EQ(writer.m_bRetryHeader, 0);
  EXPECT_EQ(CDravik(0).m_bWriteHeaders, 0);
}

TEST(Construction, AllocatesTheFrameCanvasAndWorkingBuffer) {
  // The limit of 1000 is never reached, so nothing fails and the object serves only as a counter.
  AllocFailure counter(1000);
  CDravik writer;
  EXPECT_EQ(counter.Calls(), 3u);
}

TEST(Reopening, SameSizeKeepsBuffersAndTheirContents) {
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("a")), 720, 480, 1, 0u, 0), 1);
  unsigned char* canvas = writer.m_pCanvas;
  unsigned char* flipped = writer.m_pFlipped;
  // A pattern that shows later whether the canvas was kept with its contents or merely got the
  // same address again.
  std::memset(canvas, 0x5a, 16);
  writer.CloseFile();
  // Handles and paths are made outside the counted scopes: on Windows the
  // static C++ runtime's allocations are counted too.
  HANDLE first = CreateOutputFile(dir.File("b"));
  HANDLE second = CreateOutputFile(dir.File("c"));
  {
    AllocFailure counter(1000);
    // 718 is rounded up to 720, so this counts as the same size as the first opening.
    ASSERT_EQ(writer.InitYUV(first, 718, 480, 0, 0u, 0), 1);
    EXPECT_EQ(counter.Calls(), 1u);  // the frame buffer that CloseFile released
  }
  EXPECT_NE(writer.m_pFrame, nullptr);
  EXPECT_EQ(writer.m_pCanvas, canvas);
  EXPECT_EQ(writer.m_pFlipped, flipped);
  EXPECT_EQ(canvas[15], 0x5a);
  {
    AllocFailure counter(1000);
    ASSERT_EQ(writer.InitYUV(second, 720, 480, 0, 0u, 0), 1);
    // No CloseFile came in between, so even the frame buffer is still there to be used again.
    EXPECT_EQ(counter.Calls(), 0u);
    EXPECT_EQ(writer.m_pCanvas, canvas);
  }
  // An opening does not close the handle held before.
  EXPECT_EQ(CloseHandle(first), TRUE);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("c")), "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n");
}

TEST(Reopening, AnotherSizeReplacesAllThreeBuffers) {
  TempDir dir;
  CDravik writer;
  HANDLE file = CreateOutputFile(dir.File("a"));
  {
    AllocFailure counter(1000);
    ASSERT_EQ(writer.InitYUV(file, 720, 576, 1, 0u, 0), 1);
    EXPECT_EQ(counter.Calls(), 3u);
  }
  EXPECT_EQ(writer.m_nLumaSize, 720u * 576u);
  writer.CloseFile();
}

// The frames a fresh writer at this size makes of the pictures, one copy each.
std::vector<uint8_t> FreshStream(int width, int height, const std::vector<std::vector<uint8_t>>& pictures,
                                 const std::vector<std::pair<int, int>>& sizes) {
  TempDir dir;
  CDravik writer;
  // The size and background must match the second opening in the test below, since whole files are
  // compared.
  EXPECT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), width, height, 1, 0x00204060u, 0), 1);
  for (size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(writer.AppendFrame(pictures[i].data(), sizes[i].first, sizes[i].second, 1, nullptr), 1);
  }
  writer.CloseFile();
  return ReadFileBytes(dir.File("o"));
}

TEST(Reopening, OneSideChangedGivesWholeFramesAtTheNewSize) {
  struct Case {
    int width, height;        // first opening
    int newWidth, newHeight;  // second opening
  };
  // Height grows, height shrinks, width grows, width shrinks. Going from 64 x 32 to 64 x 48 raises
  // the luma size from 2048 to 3072 bytes, so comparing widths alone would keep buffers that are
  // too small.
  const Case cases[] = {{64, 32, 64, 48}, {64, 48, 64, 32}, {64, 32, 96, 32}, {96, 32, 64, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " then " << c.newWidth << " x "
                                    << c.newHeight);
    // One frame-sized picture, one centred, one stretched.
    const std::vector<std::vector<uint8_t>> pictures = {
        SolidPicture(c.newWidth, c.newHeight, 0x30, 0x90, 0xd0), SolidPicture(8, 6, 0xf0, 0x10, 0x80),
        SolidPicture(c.newWidth * 2, c.newHeight, 0x50, 0x50, 0x50)};
    const std::vector<std::pair<int, int>> sizes = {
        {c.newWidth, c.newHeight}, {8, 6}, {c.newWidth * 2, c.newHeight}};
    TempDir dir;
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("first")), c.width, c.height, 1, 0u, 0), 1);
    // Fills the buffers with other content first, so that anything left over at the new size makes
    // the files differ.
    const auto first = SolidPicture(c.width, c.height, 1, 2, 3);
    ASSERT_EQ(writer.AppendFrame(first.data(), c.width, c.height, 1, nullptr), 1);
    writer.CloseFile();
    ASSERT_EQ(
        writer.InitYUV(CreateOutputFile(dir.File("second")), c.newWidth, c.newHeight, 1, 0x00204060u, 0), 1);
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(writer.AppendFrame(pictures[i].data(), sizes[i].first, sizes[i].second, 1, nullptr), 1);
    }
    writer.CloseFile();
    // Compares every byte, header and markers included, with the output of a writer that never had
    // another size.
    EXPECT_EQ(ReadFileBytes(dir.File("second")), FreshStream(c.newWidth, c.newHeight, pictures, sizes));
  }
}

TEST(CloseFile, ReleasesTheFrameBufferOnlyAndCanRunTwice) {
  CDravik writer;
  unsigned char* canvas = writer.m_pCanvas;
  writer.CloseFile();
  EXPECT_EQ(writer.m_pFrame, nullptr);
  EXPECT_EQ(writer.m_pCanvas, canvas);
  EXPECT_NE(writer.m_pFlipped, nullptr);
  // The second run meets a null frame buffer and no output, and must accept both.
  writer.CloseFile();
  EXPECT_EQ(writer.m_hOutput, nullptr);
  EXPECT_EQ(writer.m_nWidth, 60);
}

TEST(HandleOwnership, CloseFileClosesTheHostsHandleDestructionDoesNot) {
  TestPipe closed;
  {
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(closed.WriteHandle(), 64, 32, 1, 0u, 0), 1);
    writer.CloseFile();
    // The reader sees the end only when the last write handle is closed, which proves that
    // CloseFile closed it.
    EXPECT_TRUE(closed.WaitForEnd(std::chrono::seconds(10)));
  }

  TestPipe kept;
  HANDLE handle = kept.WriteHandle();
  {
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(handle, 64, 32, 1, 0u, 0), 1);
  }
  // Proving that the handle is still open takes a wait that runs out, so this costs the full 200
  // ms on each passing run.
  EXPECT_FALSE(kept.WaitForEnd(std::chrono::milliseconds(200)));
  // The writer is gone, so closing is now up to the test; only then does the reader reach the end.
  CloseHandle(handle);
  EXPECT_TRUE(kept.WaitForEnd(std::chrono::seconds(10)));
  EXPECT_EQ(AsText(kept.Finish()), "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n");
}

TEST(Copying, TheCopyHasItsOwnBuffersAndNoHandles) {
  TempDir dir;
  CDravik original;
  ASSERT_EQ(original.InitYUV(CreateOutputFile(dir.File("a")), 64, 32, 1, 0x00112233u, 0), 1);
  // Fills the whole canvas, 3 * 64 * 32 = 6144 bytes, so the comparison below shows that contents
  // are copied and not just allocated.
  std::memset(original.m_pCanvas, 0x77, 3 * 64 * 32);
  {
    CDravik copy(original);
    EXPECT_NE(copy.m_pFrame, original.m_pFrame);
    EXPECT_NE(copy.m_pCanvas, original.m_pCanvas);
    EXPECT_NE(copy.m_pFlipped, original.m_pFlipped);
    EXPECT_EQ(std::memcmp(copy.m_pCanvas, original.m_pCanvas, 3 * 64 * 32), 0);
    EXPECT_EQ(copy.m_hOutput, nullptr);
    EXPECT_EQ(copy.m_hDebugCopy, nullptr);
    EXPECT_EQ(copy.m_nWidth, 64);
    EXPECT_EQ(copy.m_crBackground, 0x00112233u);
    // Closing the copy must not touch the original's output, which the append below then relies
    // on.
    copy.CloseFile();
  }
  // The original's handle is still open and still its own.
  auto picture = SolidPicture(64, 32, 0, 0, 0);
  EXPECT_EQ(original.AppendFrame(picture.data(), 64, 32, 1, nullptr), 1);
  original.CloseFile();
  // A header of 38 bytes, a marker of 6 and a frame of 64 * 32 * 3 / 2 = 3072 bytes: 3116 in all.
  EXPECT_EQ(ReadFileBytes(dir.File("a")).size(), 38u + 6u + FrameBytes(64, 32));
}

}  // namespace
}  // namespace dravik::test
