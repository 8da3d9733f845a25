// AppendFrame's repeat count and the cancel event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dravik.h"
#include "frame_view.h"
#include "signalling_pipe.h"
#include "support/debug_capture.h"
#include "support/drives.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

constexpr char kCancelMessage[] = "In CDravik::AppendFrame: User cancelled the operation.";
constexpr char kHeader64x32[] = "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n";

TEST(Repeat, WritesTheFrameAsOftenAsAsked) {
  const auto picture = SolidPicture(64, 32, 0x20, 0x80, 0xe0);
  const auto expected = ConvertedFrame(picture, 64, 32);
  for (int framed : {1, 0}) {
    for (int count : {3, 0, -1}) {
      SCOPED_TRACE(testing::Message() << (framed ? "framed" : "raw") << ", count " << count);
      TempDir dir;
      CDravik writer(framed);
      ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
      EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, count, nullptr), 1);
      EXPECT_EQ(LastResult(writer).cause, kDravikCauseDone);
      EXPECT_EQ(LastResult(writer).copies, count > 0 ? count : 0);
      // Converted also when no copy is written.
      EXPECT_EQ(std::vector<uint8_t>(writer.m_pFrame, writer.m_pFrame + expected.size()), expected);
      writer.CloseFile();
      ParsedStream stream =
          ParseStream(ReadFileBytes(dir.File("o")), expected.size(), framed != 0, framed != 0);
      EXPECT_TRUE(stream.complete);
      EXPECT_EQ(stream.header, framed ? kHeader64x32 : "");
      ASSERT_EQ(stream.frames.size(), static_cast<size_t>(count > 0 ? count : 0));
      for (const auto& frame : stream.frames) EXPECT_EQ(frame, expected);
    }
  }
}

TEST(Cancel, AnEventAlreadySignalledStopsBeforeTheFirstCopy) {
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  for (BOOL manualReset : {TRUE, FALSE}) {
    SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
    TempDir dir;
    CDravik writer;
    HANDLE event = CreateEventA(nullptr, manualReset, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
    {
      DebugCapture debug;
      EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 5, event), 1);
      EXPECT_EQ(debug.Messages(), std::vector<std::string>{kCancelMessage});
    }
    EXPECT_EQ(LastResult(writer).cause, kDravikCauseCancelled);
    EXPECT_EQ(LastResult(writer).copies, 0);
    // A manual-reset event stays signalled; the poll reset an auto-reset one.
    EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 2, event), 1);
    writer.CloseFile();
    CloseHandle(event);
    ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), true, true);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.frames.size(), manualReset ? 0u : 2u);
  }
}

// Only WAIT_OBJECT_0 counts as signalled: a wait that fails goes on appending.
TEST(Cancel, AHandleWhoseWaitFailsDoesNotStopAppending) {
  TempDir dir;
  // A search handle is no waitable object.
  WIN32_FIND_DATAA found;
  WriteFileText(dir.File("found"), "x");
  HANDLE search = FindFirstFileA(dir.File("found").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<const char*> cases = {"a search handle", "a closed event"};
#ifndef _WIN32
  // A file handle is no event (on Windows it is waitable, and signalled).
  HANDLE file = CreateOutputFile(dir.File("file"));
  cases.push_back("a file handle");
#endif
  const auto picture = SolidPicture(64, 32, 0x40, 0x40, 0x40);
  for (const std::string name : cases) {
    SCOPED_TRACE(name);
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
    HANDLE handle = search;
    if (name == "a closed event") {
      // Closed after the output is open, so that no new handle takes its value.
      handle = CreateEventA(nullptr, TRUE, TRUE, nullptr);
      ASSERT_NE(handle, nullptr);
      ASSERT_EQ(CloseHandle(handle), TRUE);
    }
#ifndef _WIN32
    if (name == "a file handle") handle = file;
#endif
    ASSERT_EQ(WaitForSingleObject(handle, 0), WAIT_FAILED);
    DebugCapture debug;
    EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 3, handle), 1);
    EXPECT_TRUE(debug.Messages().empty());
    writer.CloseFile();
    ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), true, true);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.frames.size(), 3u);
  }
  FindClose(search);
#ifndef _WIN32
  CloseHandle(file);
#endif
}

TEST(Cancel, ASignalWhileCopiesAreWrittenLeavesWholeCopiesInBothStreams) {
  const int width = 720;
  const int height = 480;
  const size_t frameBytes = FrameBytes(width, height);
  const size_t headerBytes = std::string("YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n").size();
  const auto picture = SolidPicture(width, height, 0x10, 0x90, 0x40);
  for (BOOL manualReset : {TRUE, FALSE}) {
    SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
    DriveMap drives;
    std::filesystem::create_directory(drives.Folder('P') / "1");
    HANDLE event = CreateEventA(nullptr, manualReset, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    // Signalled half-way through the second copy.
    SignallingPipe pipe(event, headerBytes + 6 + frameBytes + frameBytes / 2);
    CDravik writer;
    writer.m_bDebugCopy = 1;
    ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), width, height, 0, 0u, 0), 1);
    {
      DebugCapture debug;
      EXPECT_EQ(writer.AppendFrame(picture.data(), width, height, 5, event), 1);
      EXPECT_EQ(debug.Messages(), std::vector<std::string>{kCancelMessage});
    }
    const DravikResult result = LastResult(writer);
    EXPECT_EQ(result.cause, kDravikCauseCancelled);
#ifndef _WIN32
    // The handle's count is what reaches the reader: a host's exact count.
    uint64_t counted = 0;
    ASSERT_TRUE(DravikGetBytesWritten(pipe.WriteHandle(), &counted));
    EXPECT_FALSE(DravikGetBytesWritten(event, &counted));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
#endif
    writer.CloseFile();
    CloseHandle(event);
    const auto output = pipe.Finish();
    ParsedStream stream = ParseStream(output, frameBytes, true, true);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.frames.size(), 2u);
    EXPECT_EQ(result.copies, 2);
#ifndef _WIN32
    EXPECT_EQ(counted, output.size());
#endif
    EXPECT_EQ(ReadFileBytes(drives.Folder('P') / "1" / "out_01.yuv"), output);
  }
}

}  // namespace
}  // namespace dravik::test
