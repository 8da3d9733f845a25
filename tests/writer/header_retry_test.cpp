// The header retry of AppendFrame after a rate-based opening whose header
// write failed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Dravik.h"
#include "frame_view.h"
#include "support/drives.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Checks when AppendFrame writes a header that the opening could not write. A pipe without a
// reader makes the opening fail while the writer keeps its handle, size and background; the tests
// then either swap in a working output by hand or open the writer again. The resulting files are
// parsed, so a missing or repeated header shows up in the header text or the frame count. The
// debug copies, found in a mapped drive folder, tell how often a copy was started.
constexpr unsigned int kRed = 0x000000ffu;

// A framed writer whose rate-based opening (retry requested) failed its header.
void OpenIntoADeadPipe(CDravik& writer, TestPipe& pipe) {
  // With no reader left, the header write fails. The 25.0 must stay a double: it selects the
  // overload whose last argument asks for the retry.
  pipe.CloseReadEnd();
  ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25.0, kRed, 0, 1), 0);
  ASSERT_EQ(writer.m_bHeaderWritten, 0);
}

TEST(HeaderRetry, WritesTheFailedHeaderBeforeTheFramesAndKeepsTheBackground) {
  TempDir dir;
  DriveMap drives;
  const auto copies = drives.Folder('D') / "1";
  std::filesystem::create_directory(copies);
  TestPipe pipe;
  CDravik writer;
  // Set before the opening, so that a copy would already be possible while the output is dead.
  writer.m_bDebugCopy = 1;
  OpenIntoADeadPipe(writer, pipe);
  const auto small = SolidPicture(16, 8, 255, 255, 255);
  // Still dead: the retry fails, and so does the call.
  EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 0);
  // A failed retry must not leave a copy file behind, or the later successful one would not be
  // out_01.
  EXPECT_TRUE(std::filesystem::is_empty(copies));
  // The host's output recovers.
  CloseHandle(writer.m_hOutput);
  // The handle is replaced directly, without an opening, because a new opening would write its own
  // header and leave nothing to retry.
  writer.m_hOutput = CreateOutputFile(dir.File("o"));
  EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 2, nullptr), 1);
  EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 1);
  writer.CloseFile();
  ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), true, true);
  EXPECT_TRUE(stream.complete);
  EXPECT_EQ(stream.header, "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n");
  // Two copies from the first good call and one from the second; the call that failed adds no
  // frame.
  ASSERT_EQ(stream.frames.size(), 3u);
  for (const auto& frame : stream.frames) {
    const FrameView view(frame.data(), 64, 32);
    // The 16 x 8 picture is centred in 64 x 32 and covers x 24 to 39 and y 12 to 19, so the corner
    // shows the red given to the failed opening and (32, 16) shows white.
    EXPECT_TRUE(NearColour(view.At(0, 0), ExpectedYCbCr(255, 0, 0))) << view.At(0, 0);
    EXPECT_TRUE(NearColour(view.At(32, 16), ExpectedYCbCr(255, 255, 255))) << view.At(32, 16);
  }
  // The retry that wrote the header started the one copy.
  EXPECT_EQ(ReadFileBytes(copies / "out_01.yuv"), ReadFileBytes(dir.File("o")));
  EXPECT_FALSE(std::filesystem::exists(copies / "out_02.yuv"));
}

TEST(HeaderRetry, ALaterOpeningWithAHeaderOfItsOwnCancelsIt) {
  const struct {
    const char* name;
    std::function<int(CDravik&, const std::string&)> open;
    const char* header;
  } openings[] = {
      {"CreateYUVFile",
       [](CDravik& w, const std::string& path) { return w.CreateYUVFile(path.c_str(), 64, 32); },
       "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n"},
      {"standard",
       [](CDravik& w, const std::string& path) {
         return w.InitYUV(CreateOutputFile(path), 64, 32, 1, 0u, 0);
       },
       "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n"},
      {"interlaced",
       [](CDravik& w, const std::string& path) {
         // The fourth argument is an int, so the final 1 means bottom field first and not a retry,
         // hence Ib in the header.
         return w.InitYUV(CreateOutputFile(path), 64, 32, 0, 0u, 1, 1);
       },
       "YUV4MPEG2 W64 H32 F30000:1001 Ib A0:0\n"},
  };
  const auto small = SolidPicture(16, 8, 0, 0, 0);
  for (const auto& opening : openings) {
    SCOPED_TRACE(opening.name);
    TempDir dir;
    TestPipe pipe;
    CDravik writer;
    OpenIntoADeadPipe(writer, pipe);
    // Kept because the next opening replaces m_hOutput without closing it; CloseFile then closes
    // the new handle and the test closes this one.
    HANDLE dead = writer.m_hOutput;
    ASSERT_EQ(opening.open(writer, dir.File("o")), 1);
    EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 1);
    EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 1);
    writer.CloseFile();
    CloseHandle(dead);
    ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), true, true);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.header, opening.header);
    EXPECT_EQ(stream.frames.size(), 2u);
  }
}

TEST(HeaderRetry, ARawWriterNeverRetries) {
  TempDir dir;
  DriveMap drives;
  std::filesystem::create_directory(drives.Folder('D') / "1");
  CDravik writer(0);
  writer.m_bDebugCopy = 1;
  // The retry is requested, yet the opening succeeds, since a raw writer has no header to put into
  // its output.
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 25.0, kRed, 0, 1), 1);
  const auto small = SolidPicture(16, 8, 255, 255, 255);
  EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 1);
  EXPECT_EQ(writer.AppendFrame(small.data(), 16, 8, 1, nullptr), 1);
  writer.CloseFile();
  ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), false, false);
  EXPECT_TRUE(stream.complete);
  ASSERT_EQ(stream.frames.size(), 2u);
  const FrameView view(stream.frames[1].data(), 64, 32);
  EXPECT_TRUE(NearColour(view.At(0, 0), ExpectedYCbCr(255, 0, 0))) << view.At(0, 0);
  // One copy file, the opening's: no retry started another.
  EXPECT_FALSE(std::filesystem::exists(drives.Folder('D') / "1" / "out_02.yuv"));
  // The copy is parsed with header and frame markers although the output has neither; the frames
  // inside must still be equal.
  ParsedStream copy =
      ParseStream(ReadFileBytes(drives.Folder('D') / "1" / "out_01.yuv"), FrameBytes(64, 32), true, true);
  EXPECT_EQ(copy.header, "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n");
  EXPECT_EQ(copy.frames, stream.frames);
}

}  // namespace
}  // namespace dravik::test
