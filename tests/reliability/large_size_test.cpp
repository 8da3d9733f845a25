// Large frames: ultra-high-definition streams work, and sizes whose buffers
// cannot be had or counted are refused without a buffer smaller than what
// would be written through it.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
// The largest frames ask for buffers near 2 GiB: under AddressSanitizer a
// request that cannot be met gives null, as it does without it.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace dravik::test {
namespace {

size_t UsableBytes(void* buffer) {
#ifdef _WIN32
  return _msize(buffer);
#else
  return malloc_usable_size(buffer);
#endif
}

struct LargeFrame {
  int width;
  int height;
};

class LargeStreamTest : public ::testing::TestWithParam<LargeFrame> {};

// One frame of the frame size and one centred picture, byte for byte.
TEST_P(LargeStreamTest, WritesWholeFramesOfTheRightContent) {
  const LargeFrame frame = GetParam();
  TempDir dir;
  const std::string path = dir.File("large.y4m");
  HANDLE output = CreateOutputFile(path);
  ASSERT_NE(output, INVALID_HANDLE_VALUE);
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(output, frame.width, frame.height, 1, 0x00FF0000u, 0), 1);

  std::vector<uint8_t> full = SolidPicture(frame.width, frame.height, 0, 0, 255);
  EXPECT_EQ(writer.AppendFrame(full.data(), frame.width, frame.height, 1, nullptr), 1);
  full = {};
  std::vector<uint8_t> small = SolidPicture(64, 32, 255, 255, 255);
  EXPECT_EQ(writer.AppendFrame(small.data(), 64, 32, 1, nullptr), 1);
  writer.CloseFile();

  const size_t frameBytes = FrameBytes(frame.width, frame.height);
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  ParsedStream stream = ParseStream(bytes, frameBytes, true, true);
  ASSERT_TRUE(stream.complete);
  ASSERT_EQ(stream.frames.size(), 2u);
  EXPECT_EQ(stream.header, "YUV4MPEG2 W" + std::to_string(frame.width) + " H" + std::to_string(frame.height) +
                               " F25000:1000 Ip A0:0\n");
  const size_t luma = static_cast<size_t>(frame.width) * frame.height;
  // A red frame: every Y sample alike, every Cr sample above every Cb one.
  const std::vector<uint8_t>& red = stream.frames[0];
  EXPECT_EQ(std::count(red.begin(), red.begin() + luma, red[0]), static_cast<long>(luma));
  EXPECT_GT(red[luma + luma / 4], red[luma]);
  // The white picture on a blue background: white in the middle only.
  const std::vector<uint8_t>& centred = stream.frames[1];
  const size_t middle = (frame.height / 2) * static_cast<size_t>(frame.width) + frame.width / 2;
  EXPECT_GT(centred[middle], centred[0]);
  EXPECT_EQ(centred[0], centred[luma - 1]);
}

INSTANTIATE_TEST_SUITE_P(UltraHighDefinition, LargeStreamTest,
                         ::testing::Values(LargeFrame{3840, 2160}, LargeFrame{7680, 4320}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Sizes that no buffer of the writer can hold, or whose byte counts do not
// fit the types that carry them.
struct RefusedSize {
  const char* name;
  int width;
  int height;
};

const RefusedSize kRefusedSizes[] = {
    {"canvas_one_byte_over_the_limit", 26756, 26754},
    {"luma_wraps_to_zero", 65536, 65536},
    {"largest_even_ints", INT_MAX - 1, INT_MAX - 1},
    {"widest_row", INT_MAX - 1, 2},
    {"tallest_column", 4, INT_MAX - 1},
    {"rounded_width_past_int", INT_MAX - 2, 2},
};

// Runs an opening on a pipe of its own; true when the writer adopted the pipe.
template <typename Open>
bool AdoptsPipe(CDravik& writer, Open open) {
  TestPipe pipe;
  HANDLE handle = pipe.WriteHandle();
  int result = open(handle);
  bool adopted = writer.m_hOutput == handle;
  if (adopted) {
    writer.CloseFile();
  } else {
    CloseHandle(handle);
  }
  EXPECT_TRUE(pipe.Finish().empty());
  return result == 1 || adopted;
}

// A refused opening writes nothing and keeps the frame size and the
// buffers it had.
TEST(SizeLimitTest, OpeningsRefuseSizesBeyondTheBuffers) {
  TempDir dir;
  for (const RefusedSize& size : kRefusedSizes) {
    SCOPED_TRACE(size.name);
    CDravik writer;
    unsigned char* canvas = writer.m_pCanvas;
    EXPECT_EQ(writer.CreateYUVFile(dir.File("refused.y4m").c_str(), size.width, size.height), 0);
    writer.CloseFile();
    const int w = size.width, h = size.height;
    EXPECT_FALSE(AdoptsPipe(writer, [&](HANDLE p) { return writer.InitYUV(p, w, h, 0, 0u, 0); }));
    EXPECT_FALSE(AdoptsPipe(writer, [&](HANDLE p) { return writer.InitYUV(p, w, h, 25.0, 0u, 0, 0); }));
    EXPECT_FALSE(AdoptsPipe(writer, [&](HANDLE p) { return writer.InitYUV(p, w, h, 0, 0u, 1, 1); }));
    EXPECT_EQ(writer.m_nWidth, 60);
    EXPECT_EQ(writer.m_nHeight, 30);
    EXPECT_EQ(writer.m_nLumaSize, 60u * 30u);
    EXPECT_EQ(writer.m_pCanvas, canvas);
  }
}

TEST(SizeLimitTest, AppendFrameRefusesPicturesBeyondAnyBuffer) {
  TestPipe pipe;
  CDravik writer;
  ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 0, 0u, 0), 1);
  const unsigned char pixel[3] = {1, 2, 3};
  const RefusedSize pictures[] = {
      {"largest_ints", INT_MAX, INT_MAX}, {"widest_row", INT_MAX, 1}, {"wide_and_tall", 1 << 20, 1 << 20}};
  for (const RefusedSize& picture : pictures) {
    SCOPED_TRACE(picture.name);
    EXPECT_EQ(writer.AppendFrame(pixel, picture.width, picture.height, 1, nullptr), 0);
  }
  writer.CloseFile();
  EXPECT_EQ(pipe.Finish().size(), std::string("YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n").size());
}

TEST(SizeLimitTest, ResampleBitmapRefusesSizesBeyondAnyBuffer) {
  const unsigned char pixel[3] = {1, 2, 3};
  const RefusedSize sources[] = {{"largest_ints", INT_MAX, INT_MAX},
                                 {"top_down_largest", INT_MAX, INT_MIN},
                                 {"wide_and_tall", 1 << 20, 1 << 20}};
  for (const RefusedSize& source : sources) {
    SCOPED_TRACE(source.name);
    BITMAPINFOHEADER header{};
    header.biWidth = source.width;
    header.biHeight = source.height;
    unsigned char* resampled = reinterpret_cast<unsigned char*>(&header);
    EXPECT_EQ(ResampleBitmap(pixel, header, &resampled, 4, 4), 0);
    EXPECT_EQ(resampled, nullptr);
  }
  BITMAPINFOHEADER header{};
  header.biWidth = 1;
  header.biHeight = 1;
  for (const RefusedSize& target : kRefusedSizes) {
    SCOPED_TRACE(target.name);
    unsigned char* resampled = reinterpret_cast<unsigned char*>(&header);
    EXPECT_EQ(ResampleBitmap(pixel, header, &resampled, target.width, target.height), 0);
    EXPECT_EQ(resampled, nullptr);
  }
}

// The largest sizes that are accepted: in a 2 GiB address space some buffers
// cannot be had, and the writer goes on without them; every buffer it has is
// at least as large as what is written through it.
TEST(SizeLimitTest, LargestAcceptedSizesNeverGetShortBuffers) {
  const LargeFrame sizes[] = {{26752, 26754}, {46340, 15446}, {4, 178956970}};
  for (const LargeFrame& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_LE(3LL * size.width * size.height, INT_MAX);
    TestPipe pipe;
    CDravik writer(0);
    int opened = writer.InitYUV(pipe.WriteHandle(), size.width, size.height, 0, 0u, 0);
    EXPECT_EQ(opened == 1, writer.m_pFrame != nullptr);
    const uint64_t luma = static_cast<uint64_t>(size.width) * size.height;
    if (opened == 1) {
      EXPECT_EQ(writer.m_nLumaSize, luma);
      EXPECT_GE(UsableBytes(writer.m_pFrame), luma + 2 * (luma / 4));
    }
    for (unsigned char* buffer : {writer.m_pCanvas, writer.m_pFlipped}) {
      if (buffer != nullptr) {
        EXPECT_GE(UsableBytes(buffer), 3 * static_cast<uint64_t>(writer.m_nLumaSize));
      }
    }
    // Without the buffers a picture needs, nothing is converted or written.
    if (writer.m_pCanvas == nullptr || writer.m_pFlipped == nullptr) {
      const unsigned char pixel[3] = {1, 2, 3};
      EXPECT_EQ(writer.AppendFrame(pixel, 1, 1, 1, nullptr), 0);
    }
    writer.CloseFile();
    EXPECT_TRUE(pipe.Finish().empty());
  }
}

}  // namespace
}  // namespace dravik::test
