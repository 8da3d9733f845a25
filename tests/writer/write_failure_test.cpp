// AppendFrame stops at the first write to the output that fails.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/drives.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Drives the writer into outputs that stop taking bytes and into calls it must refuse, then checks
// the return value, the cause from LastResult and the bytes left behind. The WriteFailure tests
// open through Open, which turns on a second file, the diagnostic copy, so what reached the output
// can be compared with what was recorded. The Refusal tests write to a plain file without that
// copy. Files are read back only after CloseFile, and LastResult is asked right after the call it
// describes, as the next call replaces its answer.
constexpr int kWidth = 720;
constexpr int kHeight = 480;
// Length of the header line for 720 x 480 with its line feed; it changes if the digits of the size
// do.
constexpr size_t kHeaderBytes = 40;

// Lies in the folder that Open creates, so the two paths must change together.
std::filesystem::path CopyFile(const DriveMap& drives) {
  return drives.Folder('P') / "1" / "out_01.yuv";
}

// A writer with the diagnostic copy on, opened on `output`.
void Open(CDravik& writer, const DriveMap& drives, HANDLE output) {
  // The folder and the flag are both in place before InitYUV runs.
  std::filesystem::create_directory(drives.Folder('P') / "1");
  writer.m_bDebugCopy = 1;
  ASSERT_EQ(writer.InitYUV(output, kWidth, kHeight, 0, 0u, 0), 1);
}

TEST(WriteFailure, AReaderThatGoesAwayMidStreamEndsTheCall) {
  const size_t frameBytes = FrameBytes(kWidth, kHeight);
  const auto picture = SolidPicture(kWidth, kHeight, 0x30, 0x60, 0x90);
  for (int framed : {1, 0}) {
    SCOPED_TRACE(framed ? "framed" : "raw");
    const size_t header = framed ? kHeaderBytes : 0;
    // Framed, a record is the 6 bytes of "FRAME\n" plus 518400, so the reader leaves after 40 +
    // 518406 + 259203 = 777649 bytes; raw, after 518400 + 259200 = 777600.
    const size_t record = (framed ? 6 : 0) + frameBytes;
    // The reader leaves half-way through the second copy.
    TestPipe pipe(header + record + record / 2);
    DriveMap drives;
    CDravik writer(framed);
    Open(writer, drives, pipe.WriteHandle());
    EXPECT_EQ(writer.AppendFrame(picture.data(), kWidth, kHeight, 5, nullptr), 0);
    // The first copy went whole; the pipe's buffer cannot take the second.
    const DravikResult first = LastResult(writer);
    EXPECT_EQ(first.cause, kDravikCauseClosedPipe);
    // Counts whole copies only: the half-sent second one is left out.
    EXPECT_EQ(first.copies, 1);
    EXPECT_NE(first.systemError, 0u);
    // The count starts afresh with each call, so this one reports 0 copies, not the earlier 1.
    EXPECT_EQ(writer.AppendFrame(picture.data(), kWidth, kHeight, 5, nullptr), 0);
    EXPECT_EQ(LastResult(writer).cause, kDravikCauseClosedPipe);
    EXPECT_EQ(LastResult(writer).copies, 0);
    writer.CloseFile();
    EXPECT_EQ(pipe.Finish().size(), header + record + record / 2);
    // The copy holds the one copy that reached the output whole.
    ParsedStream copy = ParseStream(ReadFileBytes(CopyFile(drives)), frameBytes, true, true);
    // Parsed with a header and frame lines in both passes, since the copy carries them even when
    // the output is raw.
    EXPECT_TRUE(copy.complete);
    EXPECT_EQ(copy.frames.size(), 1u);
  }
}

TEST(WriteFailure, APipeWithoutReaderFailsTheFirstCopy) {
  TestPipe pipe;
  DriveMap drives;
  CDravik writer;
  Open(writer, drives, pipe.WriteHandle());
  // Closed only after Open, so that InitYUV still has a reader and the failure falls to
  // AppendFrame.
  pipe.CloseReadEnd();
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 3, nullptr), 0);
  // No frame needs writing: nothing fails.
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 0, nullptr), 1);
  writer.CloseFile();
  EXPECT_EQ(AsText(ReadFileBytes(CopyFile(drives))), "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n");
}

#ifndef _WIN32
// Every write to /dev/full fails for lack of space. The writer is raw, so no header goes to the
// device and InitYUV can still succeed; the first frame is what fails.
TEST(WriteFailure, AFullDevice) {
  DriveMap drives;
  CDravik writer(0);
  HANDLE full =
      CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(full, INVALID_HANDLE_VALUE);
  Open(writer, drives, full);
  const auto picture = SolidPicture(kWidth, kHeight, 0, 0, 0);
  EXPECT_EQ(writer.AppendFrame(picture.data(), kWidth, kHeight, 3, nullptr), 0);
  EXPECT_EQ(LastResult(writer).cause, kDravikCauseDiskFull);
  EXPECT_EQ(LastResult(writer).copies, 0);
  EXPECT_EQ(LastResult(writer).systemError, static_cast<unsigned>(ERROR_DISK_FULL));
  writer.CloseFile();
  ParsedStream copy = ParseStream(ReadFileBytes(CopyFile(drives)), FrameBytes(kWidth, kHeight), true, true);
  EXPECT_TRUE(copy.complete);
  EXPECT_EQ(copy.frames.size(), 0u);
}
#endif

TEST(Refusal, AppendFrameWithoutBuffersOrWithBadArgumentsWritesNothing) {
  TempDir dir;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  // The picture holds only 64 * 32 * 3 = 6144 bytes, so the larger sizes must be refused before
  // any pixel is read. 40000 x 20000 has positive sides, yet at 3 bytes a pixel it needs
  // 2400000000 bytes, more than INT_MAX.
  const struct {
    const uint8_t* pixels;
    int width, height;
  } refused[] = {{nullptr, 64, 32},           {picture.data(), 0, 32},   {picture.data(), 64, 0},
                 {picture.data(), -64, 32},   {picture.data(), 64, -32}, {picture.data(), 40000, 20000},
                 {picture.data(), INT_MAX, 1}};
  for (const auto& r : refused) {
    EXPECT_EQ(writer.AppendFrame(r.pixels, r.width, r.height, 1, nullptr), 0) << r.width << " x " << r.height;
    EXPECT_EQ(LastResult(writer).cause, kDravikCauseArgument) << r.width << " x " << r.height;
  }
  writer.CloseFile();
  // The arguments are valid now, so the cause moves from the argument to the closed writer.
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 1, nullptr), 0);
  EXPECT_EQ(LastResult(writer).cause, kDravikCauseNotOpen);
  EXPECT_EQ(writer.AppendYUVFrame(picture.data(), 1, nullptr), 0);
  EXPECT_EQ(LastResult(writer).cause, kDravikCauseNotOpen);
  EXPECT_EQ(AsText(ReadFileBytes(dir.File("o"))), "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n");
}

TEST(Refusal, AppendFrameWithoutACanvasTakesOnlyPicturesOfTheFrameSize) {
  TempDir dir;
  CDravik writer(0);
  // Created before the allocation failure is armed, so that only allocations from InitYUV on are
  // counted.
  HANDLE output = CreateOutputFile(dir.File("o"));
  {
    AllocFailure fail(2);  // the canvas of the new size
    ASSERT_EQ(writer.InitYUV(output, 64, 32, 0, 0u, 0), 1);
  }
  ASSERT_EQ(writer.m_pCanvas, nullptr);
  const auto small = SolidPicture(32, 16, 0, 0, 0);
  // A picture smaller than the frame needs the canvas, so it is refused although the output is
  // open.
  EXPECT_EQ(writer.AppendFrame(small.data(), 32, 16, 1, nullptr), 0);
  EXPECT_EQ(LastResult(writer).cause, kDravikCauseNotOpen);
  const auto whole = SolidPicture(64, 32, 0, 0, 0);
  EXPECT_EQ(writer.AppendFrame(whole.data(), 64, 32, 1, nullptr), 1);
  writer.CloseFile();
  // One raw frame, 2048 + 2 * 512 = 3072 bytes: the refused call left nothing.
  EXPECT_EQ(ReadFileBytes(dir.File("o")).size(), FrameBytes(64, 32));
}

}  // namespace
}  // namespace dravik::test
