// InitYUVStream: the header of a whole stream format, its refusals, raw
// output, no header retry and the diagnostic copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "Dravik.h"
#include "dravik_c.h"
#include "support/drives.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

DravikStreamFormat Format(int width, int height, int rateNum, int rateDen,
                          int interlacing = kDravikProgressive, int aspectNum = 0, int aspectDen = 0,
                          int chroma = kDravikChromaUnstated) {
  return DravikStreamFormat{width, height, rateNum, rateDen, interlacing, aspectNum, aspectDen, chroma};
}

// One struct for the class and the C door: the C door's names and the
// class's reach the same members, laid out as both published them.
TEST(StreamFormat, IsOneStructUnderTheClassNamesAndTheCDoorNames) {
  static_assert(std::is_same_v<DravikStreamFormat, dravik_stream_format>);
  static_assert(sizeof(DravikStreamFormat) == 8 * sizeof(int32_t));
  static_assert(offsetof(DravikStreamFormat, rate_numerator) == 2 * sizeof(int32_t));
  static_assert(offsetof(DravikStreamFormat, chromaSiting) == 7 * sizeof(int32_t));
  dravik_stream_format format{};
  format.rate_numerator = 24000;
  format.rate_denominator = 1001;
  format.aspect_numerator = 10;
  format.aspect_denominator = 11;
  format.chroma_siting = DRAVIK_CHROMA_420JPEG;
  const DravikStreamFormat& same = format;
  EXPECT_EQ(same.rateNumerator, 24000);
  EXPECT_EQ(same.rateDenominator, 1001);
  EXPECT_EQ(same.aspectNumerator, 10);
  EXPECT_EQ(same.aspectDenominator, 11);
  EXPECT_EQ(same.chromaSiting, kDravikChroma420Jpeg);
}

struct HeaderCase {
  DravikStreamFormat format;
  const char* header;
};

TEST(StreamFormat, WritesTheWholeFormatInTheHeader) {
  const HeaderCase cases[] = {
      {Format(720, 480, 24000, 1001, kDravikProgressive, 10, 11),
       "YUV4MPEG2 W720 H480 F24000:1001 Ip A10:11\n"},
      {Format(720, 480, 60000, 1001, kDravikTopFieldFirst, 40, 33, kDravikChroma420Jpeg),
       "YUV4MPEG2 W720 H480 F60000:1001 It A40:33 C420jpeg\n"},
      {Format(720, 576, 25, 1, kDravikBottomFieldFirst, 118, 81), "YUV4MPEG2 W720 H576 F25:1 Ib A118:81\n"},
      // Written as given: neither rounded to thousandths nor reduced.
      {Format(718, 576, 50, 2), "YUV4MPEG2 W720 H576 F50:2 Ip A0:0\n"},
      // The longest line that stays under 80 bytes.
      {Format(640, 480, 2147483647, 2147483647, kDravikProgressive, 2147483647, 2147483647,
              kDravikChroma420Jpeg),
       "YUV4MPEG2 W640 H480 F2147483647:2147483647 Ip A2147483647:2147483647 C420jpeg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    TempDir dir;
    CDravik writer;
    ASSERT_EQ(writer.InitYUVStream(CreateOutputFile(dir.File("o")), &c.format, 0x00112233u), 1);
    EXPECT_EQ(writer.m_crBackground, 0x00112233u);
    EXPECT_DOUBLE_EQ(writer.m_dFrameRate,
                     static_cast<double>(c.format.rateNumerator) / c.format.rateDenominator);
    writer.CloseFile();
    const std::string written = ReadFileText(dir.File("o"));
    EXPECT_EQ(written, c.header);
    EXPECT_LT(written.size(), 80u);
  }
}

TEST(StreamFormat, RefusesWhatTheHeaderOrTheBuffersCannotTakeAndChangesNothing) {
  const struct {
    const char* name;
    DravikStreamFormat format;
  } cases[] = {
      {"width 0", Format(0, 480, 25, 1)},
      {"height 0", Format(720, 0, 25, 1)},
      {"odd height", Format(720, 481, 25, 1)},
      {"negative width", Format(-4, 480, 25, 1)},
      {"3 x W x H above 2^31 - 1", Format(32768, 21846, 25, 1)},
      {"rate numerator 0", Format(720, 480, 0, 1)},
      {"rate denominator 0", Format(720, 480, 25, 0)},
      {"negative rate", Format(720, 480, -25, 1)},
      {"aspect 1:0", Format(720, 480, 25, 1, kDravikProgressive, 1, 0)},
      {"aspect 0:1", Format(720, 480, 25, 1, kDravikProgressive, 0, 1)},
      {"negative aspect", Format(720, 480, 25, 1, kDravikProgressive, -10, -11)},
      {"interlacing 3", Format(720, 480, 25, 1, 3)},
      {"interlacing -1", Format(720, 480, 25, 1, -1)},
      {"chroma siting 2", Format(720, 480, 25, 1, kDravikProgressive, 0, 0, 2)},
      {"header of 80 bytes", Format(64000, 480, 2147483647, 2147483647, kDravikProgressive, 2147483647,
                                    2147483647, kDravikChroma420Jpeg)},
  };
  TempDir dir;
  CDravik writer;
  HANDLE first = CreateOutputFile(dir.File("first"));
  ASSERT_EQ(writer.InitYUV(first, 64, 32, 1, 0x00445566u, 0), 1);
  const DravikStreamFormat good = Format(720, 480, 25, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE other = CreateOutputFile(dir.File("other"));
    EXPECT_EQ(writer.InitYUVStream(other, &c.format, 0u), 0);
    CloseHandle(other);
    EXPECT_EQ(ReadFileText(dir.File("other")), "");
  }
  EXPECT_EQ(writer.InitYUVStream(nullptr, &good, 0u), 0);
  HANDLE other = CreateOutputFile(dir.File("other"));
  EXPECT_EQ(writer.InitYUVStream(other, nullptr, 0u), 0);
  CloseHandle(other);
  EXPECT_EQ(writer.m_hOutput, first);
  EXPECT_EQ(writer.m_nWidth, 64);
  EXPECT_EQ(writer.m_nHeight, 32);
  EXPECT_EQ(writer.m_crBackground, 0x00445566u);
  writer.CloseFile();
  EXPECT_EQ(ReadFileText(dir.File("first")), "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n");
}

TEST(StreamFormat, FramedAndRawStreamsCarryTheFramesThatFollow) {
  const auto picture = SolidPicture(64, 32, 0x10, 0x80, 0xf0);
  const DravikStreamFormat format =
      Format(64, 32, 30000, 1001, kDravikProgressive, 1, 1, kDravikChroma420Jpeg);
  for (int framed : {1, 0}) {
    SCOPED_TRACE(framed ? "framed" : "raw");
    TempDir dir;
    CDravik writer(framed);
    ASSERT_EQ(writer.InitYUVStream(CreateOutputFile(dir.File("o")), &format, 0u), 1);
    ASSERT_EQ(writer.AppendFrame(picture.data(), 64, 32, 3, nullptr), 1);
    writer.CloseFile();
    const ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), framed, framed);
    EXPECT_TRUE(stream.complete);
    EXPECT_EQ(stream.header, framed ? "YUV4MPEG2 W64 H32 F30000:1001 Ip A1:1 C420jpeg\n" : "");
    ASSERT_EQ(stream.frames.size(), 3u);
    EXPECT_EQ(stream.frames[0], ConvertedFrame(picture, 64, 32));
  }
}

TEST(StreamFormat, OwesNoHeaderOfAnEarlierRateBasedOpening) {
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  TestPipe closed;
  closed.CloseReadEnd();
  CDravik writer;
  // This failed header would be written again before the next picture.
  ASSERT_EQ(writer.InitYUV(closed.WriteHandle(), 64, 32, 25.0, 0u, 0, 1), 0);
  TempDir dir;
  const DravikStreamFormat format = Format(64, 32, 24000, 1001);
  ASSERT_EQ(writer.InitYUVStream(CreateOutputFile(dir.File("o")), &format, 0u), 1);
  // The second opening replaced the pipe without closing it.
  CloseHandle(closed.WriteHandle());
  ASSERT_EQ(writer.AppendFrame(picture.data(), 64, 32, 1, nullptr), 1);
  writer.CloseFile();
  const ParsedStream stream = ParseStream(ReadFileBytes(dir.File("o")), FrameBytes(64, 32), true, true);
  EXPECT_TRUE(stream.complete);
  EXPECT_EQ(stream.header, "YUV4MPEG2 W64 H32 F24000:1001 Ip A0:0\n");
  EXPECT_EQ(stream.frames.size(), 1u);
}

TEST(StreamFormat, AFailedHeaderWriteIsReportedAndNeverRetried) {
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  TestPipe pipe;
  pipe.CloseReadEnd();
  CDravik writer;
  const DravikStreamFormat format = Format(64, 32, 24000, 1001);
  EXPECT_EQ(writer.InitYUVStream(pipe.WriteHandle(), &format, 0u), 0);
  // Adopted all the same: CloseFile closes the handle.
  EXPECT_EQ(writer.m_hOutput, pipe.WriteHandle());
  EXPECT_EQ(writer.m_nWidth, 64);
  EXPECT_EQ(writer.m_bRetryHeader, 0);
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 1, nullptr), 0);
  writer.CloseFile();
  EXPECT_EQ(writer.m_hOutput, nullptr);
}

TEST(StreamFormat, TheDiagnosticCopyGoesWhereTheRateBasedOnesGo) {
  const auto picture = SolidPicture(64, 32, 0x33, 0x66, 0x99);
  TempDir dir;
  DriveMap drives;
  const auto folder = drives.Folder('D') / "1";
  std::filesystem::create_directories(folder);
  CDravik writer(0);
  writer.m_bDebugCopy = 1;
  const DravikStreamFormat format = Format(64, 32, 24000, 1001, kDravikProgressive, 10, 11);
  ASSERT_EQ(writer.InitYUVStream(CreateOutputFile(dir.File("o")), &format, 0u), 1);
  ASSERT_EQ(writer.AppendFrame(picture.data(), 64, 32, 2, nullptr), 1);
  writer.CloseFile();
  const ParsedStream copy =
      ParseStream(ReadFileBytes((folder / "out_01.yuv").string()), FrameBytes(64, 32), true, true);
  EXPECT_TRUE(copy.complete);
  EXPECT_EQ(copy.header, "YUV4MPEG2 W64 H32 F24000:1001 Ip A10:11\n");
  EXPECT_EQ(copy.frames.size(), 2u);
  EXPECT_EQ(ReadFileBytes(dir.File("o")).size(), 2 * FrameBytes(64, 32));
}

}  // namespace
}  // namespace dravik::test
