// Openings that fail: bad sizes and rates, failed creation, failed header
// writes and failed allocations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/debug_capture.h"
#include "support/pipe.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

struct Size {
  int width;
  int height;
};

// Sizes no opening accepts: not positive, odd, or buffers past 2^31 - 1 bytes.
const Size kRefusedSizes[] = {{0, 480},     {720, 0},     {-4, 480},      {720, -2},     {720, 481},
                              {INT_MAX, 2}, {INT_MIN, 2}, {32768, 32768}, {26756, 26754}};

TEST(Refusal, BadSizesLeaveTheWriterAsItWas) {
  TempDir dir;
  CDravik writer;
  HANDLE held = CreateOutputFile(dir.File("held"));
  ASSERT_EQ(writer.InitYUV(held, 64, 32, 1, 0u, 0), 1);
  unsigned char* frame = writer.m_pFrame;
  HANDLE fresh = CreateOutputFile(dir.File("fresh"));
  DebugCapture debug;
  for (const Size& s : kRefusedSizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    EXPECT_EQ(writer.InitYUV(fresh, s.width, s.height, 1, 0x10u, 0), 0);
    EXPECT_EQ(writer.InitYUV(fresh, s.width, s.height, 25.0, 0x20u, 0, 0), 0);
    EXPECT_EQ(writer.InitYUV(fresh, s.width, s.height, 1, 0x30u, 1, 1), 0);
    EXPECT_EQ(writer.m_hOutput, held);
    EXPECT_EQ(writer.m_pFrame, frame);
    EXPECT_EQ(writer.m_nWidth, 64);
    EXPECT_EQ(writer.m_nHeight, 32);
  }
  // The background is stored before the checks, as for a null handle.
  EXPECT_EQ(writer.m_crBackground, 0x30u);
  EXPECT_EQ(writer.InitYUV(nullptr, 64, 32, 1, 0x40u, 0), 0);
  EXPECT_EQ(writer.m_crBackground, 0x40u);
  EXPECT_EQ(writer.m_hOutput, held);
  EXPECT_TRUE(debug.Messages().empty());
  CloseHandle(fresh);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("fresh")), "");
}

TEST(Refusal, OddWidthFromCreateYuvFile) {
  TempDir dir;
  CDravik writer;
  EXPECT_EQ(writer.CreateYUVFile(dir.File("o").c_str(), 719, 480), 0);
  EXPECT_EQ(writer.m_hOutput, nullptr);
}

TEST(Refusal, RatesThatHaveNoHeaderText) {
  const double rates[] = {-1.0,         -0.001, std::nan(""), std::numeric_limits<double>::infinity(),
                          2147483.6475, 1e300};
  TempDir dir;
  CDravik writer;
  HANDLE fresh = CreateOutputFile(dir.File("fresh"));
  for (double rate : rates) {
    EXPECT_EQ(writer.InitYUV(fresh, 64, 32, rate, 0u, 0, 0), 0) << rate;
    EXPECT_EQ(writer.m_hOutput, nullptr) << rate;
  }
  EXPECT_EQ(writer.InitYUV(fresh, 64, 32, 2147483.647, 0u, 0, 0), 1);
  EXPECT_EQ(writer.m_dFrameRate, 2147483.647);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("fresh")), "YUV4MPEG2 W64 H32 F2147483647:1000 Ip A0:0\n");
}

TEST(CreateYuvFile, FailedCreationIsReported) {
  TempDir dir;
  CDravik writer;
  DebugCapture debug;
  std::string path = (dir.Path() / "missing" / "out.y4m").string();
  EXPECT_EQ(writer.CreateYUVFile(path.c_str(), 720, 480), 0);
  EXPECT_EQ(writer.m_hOutput, nullptr);
  EXPECT_EQ(debug.Messages(), std::vector<std::string>{"\nFailed to create file."});
}

// The writer then holds no output: later frames never reach the stream it
// held before, whose handle stays open for the host to close.
TEST(CreateYuvFile, AFailedOpeningLeavesTheEarlierStreamAlone) {
  struct Case {
    const char* name;
    bool missingFolder;
    int width, height;
  };
  const Case cases[] = {{"missing folder", true, 64, 32},
                        {"odd width", false, 63, 32},
                        {"size refused", false, -64, 32},
                        {"too large", false, 32768, 32768}};
  const auto picture = SolidPicture(64, 32, 0x10, 0x20, 0x30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CDravik writer;
    HANDLE held = CreateOutputFile(dir.File("held"));
    ASSERT_EQ(writer.InitYUV(held, 64, 32, 1, 0u, 0), 1);
    ASSERT_EQ(writer.AppendFrame(picture.data(), 64, 32, 1, nullptr), 1);
    const std::string path = (dir.Path() / (c.missingFolder ? "missing/new.y4m" : "new.y4m")).string();
    {
      DebugCapture debug;
      EXPECT_EQ(writer.CreateYUVFile(path.c_str(), c.width, c.height), 0);
    }
    EXPECT_EQ(writer.m_hOutput, nullptr);
    writer.AppendFrame(picture.data(), 64, 32, 2, nullptr);
    writer.CloseFile();
    EXPECT_EQ(CloseHandle(held), TRUE);
    EXPECT_EQ(ReadFileBytes(dir.File("held")).size(), 38u + 6u + FrameBytes(64, 32));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(CreateYuvFile, TruncatesAnExistingFile) {
  TempDir dir;
  WriteFileText(dir.File("o"), std::string(5000, 'x'));
  CDravik writer;
  ASSERT_EQ(writer.CreateYUVFile(dir.File("o").c_str(), 720, 480), 1);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("o")), "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n");
}

TEST(HeaderWrite, IntoAPipeWithoutReaderFailsEveryOpening) {
  TestPipe pipe;
  pipe.CloseReadEnd();
  CDravik writer;
  EXPECT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 1, 0u, 0), 0);
  EXPECT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 1, 0u, 1, 0), 0);
  EXPECT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25.0, 0u, 0, 0), 0);
  EXPECT_EQ(writer.m_bHeaderWritten, 0);
  // The stream is adopted all the same.
  EXPECT_EQ(writer.m_hOutput, pipe.WriteHandle());
  writer.CloseFile();
}

TEST(Allocation, FailedFrameBufferFailsTheOpening) {
  TempDir dir;
  CDravik writer;
  HANDLE file = CreateOutputFile(dir.File("o"));
  DebugCapture debug;
  {
    AllocFailure fail(1);
    EXPECT_EQ(writer.InitYUV(file, 720, 480, 1, 0u, 0), 0);
  }
  EXPECT_EQ(debug.Messages(), std::vector<std::string>{"\nError while malloc in Dravik."});
  EXPECT_EQ(writer.m_pFrame, nullptr);
  EXPECT_NE(writer.m_pCanvas, nullptr);
  EXPECT_EQ(writer.m_nWidth, 60);
  EXPECT_EQ(writer.m_hOutput, file);
  auto picture = SolidPicture(60, 30, 0, 0, 0);
  EXPECT_EQ(writer.AppendFrame(picture.data(), 60, 30, 1, nullptr), 0);
  const std::string created = dir.File("p");
  {
    AllocFailure fail(1);
    EXPECT_EQ(writer.CreateYUVFile(created.c_str(), 720, 480), 0);
  }
  EXPECT_EQ(debug.Messages().back(), "\nError while malloc.");
  EXPECT_NE(writer.m_hOutput, file);
  CloseHandle(file);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("o")), "");
}

TEST(Allocation, FailedCanvasOrWorkingBufferIsReportedAndTheOpeningGoesOn) {
  for (unsigned failing : {2u, 3u}) {
    TempDir dir;
    CDravik writer;
    DebugCapture debug;
    HANDLE file = CreateOutputFile(dir.File("o"));
    int result;
    {
      AllocFailure fail(failing);
      result = writer.InitYUV(file, 720, 480, 1, 0u, 0);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(debug.Messages(), std::vector<std::string>{"\nError while malloc."});
    EXPECT_EQ(writer.m_nWidth, 720);
    EXPECT_EQ(failing == 2 ? writer.m_pCanvas : writer.m_pFlipped, nullptr);
    // Nothing is written through the missing buffer.
    auto small = SolidPicture(100, 50, 0, 0, 0);
    EXPECT_EQ(writer.AppendFrame(small.data(), 100, 50, 1, nullptr), 0);
    writer.CloseFile();
  }
}

TEST(Allocation, AFailedConstructionBufferIsReportedAndStaysNull) {
  for (unsigned failing : {1u, 2u, 3u}) {
    DebugCapture debug;
    std::optional<CDravik> writer;
    {
      AllocFailure fail(failing);
      writer.emplace();
    }
    unsigned char* buffers[] = {writer->m_pFrame, writer->m_pCanvas, writer->m_pFlipped};
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(buffers[i] == nullptr, i + 1 == failing) << i;
    EXPECT_EQ(debug.Messages(), std::vector<std::string>{"\nError while malloc."});
  }
}

}  // namespace
}  // namespace dravik::test
