// Every allocation of construction and of each opening call failing in turn:
// the call reports it as the library promises, nothing is written through
// the missing buffer, and the writer recovers with the next opening.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/alloc_fail.h"
#include "support/debug_capture.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

// Fails one allocation at a time inside construction, each opening call and ResampleBitmap, then
// checks messages, writer fields and output bytes. A parameterised run records a reference stream,
// counts the opening's allocations from a given start, and repeats the opening on a fresh writer
// once per allocation with that one failing. AllocFailure is scoped to the call under test, so
// preparation, closing and recovery run without it.
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr char kMalloc[] = "\nError while malloc.";
constexpr char kMallocInDravik[] = "\nError while malloc in Dravik.";

struct OpeningCall {
  const char* name;
  // Expected when m_pFrame could not be had; a missing canvas or flipped buffer is expected to
  // give kMalloc whichever opening ran.
  const char* frameMessage;
  std::function<int(CDravik&, const std::string& path, int width)> open;
};

const OpeningCall kOpenings[] = {
    {"CreateYUVFile", kMalloc,
     [](CDravik& w, const std::string& path, int width) {
       return w.CreateYUVFile(path.c_str(), width, kHeight);
     }},
    {"StandardInitYUV", kMallocInDravik,
     [](CDravik& w, const std::string& path, int width) {
       return w.InitYUV(CreateOutputFile(path), width, kHeight, 1, 0x00336699u, 0);
     }},
    {"RateInitYUV", kMallocInDravik,
     [](CDravik& w, const std::string& path, int width) {
       // The double rate selects this overload; the interlaced call below has as many arguments
       // but passes an int there.
       return w.InitYUV(CreateOutputFile(path), width, kHeight, 23.976, 0x00336699u, 0, 1);
     }},
    {"InterlacedInitYUV", kMallocInDravik,
     [](CDravik& w, const std::string& path, int width) {
       return w.InitYUV(CreateOutputFile(path), width, kHeight, 0, 0x00336699u, 1, 1);
     }},
    {"InitYUVStream", kMallocInDravik,
     [](CDravik& w, const std::string& path, int width) {
       const DravikStreamFormat format{width, kHeight, 24000, 1001, kDravikProgressive, 10, 11, 0};
       return w.InitYUVStream(CreateOutputFile(path), &format, 0x00336699u);
     }},
};

// What the writer holds when a failure is to be injected.
enum class Start {
  kNewSize,     // constructed at 60 x 30, opened at 64 x 32: three buffers
  kAfterClose,  // opened at 64 x 32 and closed: the frame buffer only
};

class AllocFailureTest : public ::testing::TestWithParam<OpeningCall> {
 protected:
  void Prepare(CDravik& writer, Start start) {
    if (start == Start::kNewSize) return;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir_.File("first")), kWidth, kHeight, 0, 0u, 0), 1);
    writer.CloseFile();
  }

  // The opening's stream of two copies of a picture from a writer that
  // never lacked memory.
  std::vector<uint8_t> Reference() {
    CDravik writer;
    const std::string path = dir_.File("reference");
    EXPECT_EQ(GetParam().open(writer, path, kWidth), 1);
    EXPECT_EQ(writer.AppendFrame(picture_.data(), 16, 16, 2, nullptr), 1);
    writer.CloseFile();
    return ReadFileBytes(path);
  }

  // Opens afresh and checks that the stream is as if nothing had failed.
  void ExpectRecovered(CDravik& writer, const std::vector<uint8_t>& reference) {
    const std::string path = dir_.File("recovered");
    ASSERT_EQ(GetParam().open(writer, path, kWidth), 1);
    EXPECT_NE(writer.m_pFrame, nullptr);
    EXPECT_NE(writer.m_pCanvas, nullptr);
    EXPECT_NE(writer.m_pFlipped, nullptr);
    EXPECT_EQ(writer.AppendFrame(picture_.data(), 16, 16, 2, nullptr), 1);
    writer.CloseFile();
    EXPECT_EQ(ReadFileBytes(path), reference);
  }

  // UINT_MAX is an ordinal the opening does not reach, so nothing fails and the guard only counts.
  unsigned CountAllocations(Start start) {
    CDravik writer;
    Prepare(writer, start);
    const std::string path = dir_.File("count");
    unsigned calls = 0;
    {
      AllocFailure counting(UINT_MAX);
      GetParam().open(writer, path, kWidth);
      calls = counting.Calls();
    }
    // Destroying a writer leaves an open output to the host, so without this close the descriptor
    // would stay open.
    writer.CloseFile();
    return calls;
  }

  void FailEachAllocation(Start start, unsigned expectedCalls) {
    const OpeningCall& opening = GetParam();
    const std::vector<uint8_t> reference = Reference();
    const unsigned calls = CountAllocations(start);
    // A changed allocation count ends the test here, so an added or dropped buffer is noticed
    // before the loop runs.
    ASSERT_EQ(calls, expectedCalls);
    for (unsigned failing = 1; failing <= calls; ++failing) {
      SCOPED_TRACE("allocation " + std::to_string(failing));
      CDravik writer;
      Prepare(writer, start);
      // From kNewSize the old width is 60 and the opening asks for 64, so a size stored before the
      // frame buffer was had would show.
      const int oldWidth = writer.m_nWidth;
      unsigned char* const oldCanvas = writer.m_pCanvas;
      const std::string path = dir_.File("failing");
      // Created after Prepare, so the single message expected below can only come from the failing
      // opening.
      DebugCapture capture;
      int result;
      {
        AllocFailure failure(failing);
        result = opening.open(writer, path, kWidth);
        EXPECT_TRUE(failure.Fired());
      }
      // The buffer state picks the branch, not the allocation's number, so the test does not
      // depend on the order in which the buffers are allocated. A missing frame buffer must fail
      // the opening; either of the other two lets it succeed.
      if (writer.m_pFrame == nullptr) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{opening.frameMessage});
        EXPECT_EQ(writer.m_nWidth, oldWidth);
        EXPECT_EQ(writer.m_pCanvas, oldCanvas);
      } else {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{kMalloc});
        // Null tests that differ mean exactly one buffer is missing. The old buffer must not stay
        // in its place: it was sized for 60 x 30, or 3 * 1800 = 5400 bytes, while 64 x 32 needs 3
        // * 2048 = 6144.
        EXPECT_NE(writer.m_pCanvas == nullptr, writer.m_pFlipped == nullptr);
      }
      // Nothing to convert into or through: nothing is written.
      EXPECT_EQ(writer.AppendFrame(picture_.data(), 16, 16, 2, nullptr), 0);
      writer.CloseFile();
      std::vector<uint8_t> written = ReadFileBytes(path);
      // One 64 x 32 frame takes 2048 + 2 * 512 = 3072 bytes, so a size under 80 rules out frame
      // data.
      const bool headerOnly =
          result == 1 && !written.empty() && written.size() < 80 && written.back() == '\n';
      EXPECT_TRUE(written.empty() || headerOnly);
      ExpectRecovered(writer, reference);
    }
  }

  TempDir dir_;
  const std::vector<uint8_t> picture_ = SolidPicture(16, 16, 10, 200, 30);
};

TEST_P(AllocFailureTest, EachBufferOfANewFrameSize) {
  FailEachAllocation(Start::kNewSize, 3);
}

TEST_P(AllocFailureTest, TheFrameBufferAfterCloseFile) {
  FailEachAllocation(Start::kAfterClose, 1);
}

INSTANTIATE_TEST_SUITE_P(Openings, AllocFailureTest, ::testing::ValuesIn(kOpenings),
                         [](const auto& info) { return std::string(info.param.name); });

// A buffer that construction could not have is allocated by the first
// opening at the same size.
TEST(ConstructionAllocFailure, EachBufferIsReportedAndMadeUpByTheFirstOpening) {
  TempDir dir;
  const std::vector<uint8_t> picture = SolidPicture(60, 30, 1, 2, 3);
  for (unsigned failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing));
    DebugCapture capture;
    std::unique_ptr<CDravik> writer;
    {
      AllocFailure failure(failing);
      writer = std::make_unique<CDravik>();
      EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{kMalloc});
    int missing =
        (writer->m_pFrame == nullptr) + (writer->m_pCanvas == nullptr) + (writer->m_pFlipped == nullptr);
    EXPECT_EQ(missing, 1);
    const std::string path = dir.File("after_construction");
    // The size equals the constructor's, so the missing buffer has to be noticed by its null
    // pointer, not by a change of size.
    ASSERT_EQ(writer->InitYUV(CreateOutputFile(path), 60, 30, 0, 0u, 0), 1);
    EXPECT_EQ(writer->AppendFrame(picture.data(), 60, 30, 1, nullptr), 1);
    writer->CloseFile();
    // The header line is 38 bytes, the FRAME line with its newline 6, and the samples 1800 + 2 *
    // 450 = 2700, which makes 2744.
    EXPECT_EQ(ReadFileBytes(path).size(),
              std::string("YUV4MPEG2 W60 H30 F30000:1001 Ip A0:0\n").size() + 6 + FrameBytes(60, 30));
  }
}

// ResampleBitmap's one buffer: null result, nothing scaled.
TEST(ResampleAllocFailure, GivesNullAndScalesNothing) {
  const std::vector<uint8_t> picture = SolidPicture(8, 8, 1, 2, 3);
  BITMAPINFOHEADER header{};
  header.biWidth = 8;
  header.biHeight = 8;
  // Starts non-null so that the null checked below must have been stored by ResampleBitmap.
  unsigned char* resampled = reinterpret_cast<unsigned char*>(&header);
  int result;
  {
    AllocFailure failure(1);
    result = ResampleBitmap(picture.data(), header, &resampled, 16, 16);
    EXPECT_TRUE(failure.Fired());
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(resampled, nullptr);
}

}  // namespace
}  // namespace dravik::test
