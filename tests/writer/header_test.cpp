// The header line of every opening, width rounding and rate texts.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "Dravik.h"
#include "support/pipe.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Checks the exact header text that each kind of opening produces, along with width rounding and
// overload choice. A HeaderCase names the opening and its arguments; HeaderOf performs it on a
// temporary file, closes the writer and returns the file's text, which is the header alone because
// no frame is appended. The same table drives the parameterised test and, through CaseName, the
// names of its instances.
enum class Call {
  kCreateFile,
  kStandard,
  kInterlaced,
  kRate
};

// Which fields count depends on the call: kCreateFile reads only the width, kStandard also pal,
// kInterlaced also both field flags, and kRate the width and fps. The height is 480 throughout.
struct HeaderCase {
  Call call;
  int width;
  int pal;
  int interlaced;
  int bottomFieldFirst;
  double fps;
  const char* header;
};

// GoogleTest finds this by its name and argument types and uses it to print the parameter instead
// of dumping its bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << c.header;
}

std::string HeaderOf(const HeaderCase& c, int writeHeaders = 1) {
  TempDir dir;
  std::string path = dir.File("out.y4m");
  CDravik writer(writeHeaders);
  int result = 0;
  switch (c.call) {
    case Call::kCreateFile:
      result = writer.CreateYUVFile(path.c_str(), c.width, 480);
      break;
    case Call::kStandard:
      result = writer.InitYUV(CreateOutputFile(path), c.width, 480, c.pal, 0u, 0);
      break;
    case Call::kInterlaced:
      result =
          writer.InitYUV(CreateOutputFile(path), c.width, 480, c.pal, 0u, c.interlaced, c.bottomFieldFirst);
      break;
    case Call::kRate:
      result = writer.InitYUV(CreateOutputFile(path), c.width, 480, c.fps, 0u, 0, 0);
      break;
  }
  // Not an ASSERT, which can't be used in a function that returns a value.
  EXPECT_EQ(result, 1);
  writer.CloseFile();
  return ReadFileText(path);
}

// "Rate" + the header's letters and digits, e.g. RateW640H480F239761000IpA00.
std::string CaseName(const ::testing::TestParamInfo<HeaderCase>& info) {
  // Indexed by the value of Call, so the order must follow the enum.
  static const char* const kCalls[] = {"CreateFile", "Standard", "Interlaced", "Rate"};
  std::string name = kCalls[static_cast<int>(info.param.call)];
  // The 10 skips "YUV4MPEG2 " with its space. Test names may hold only letters and digits and must
  // be unique, so two rows with the same call and header would clash.
  for (const char* c = info.param.header + 10; *c != '\0'; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

class HeaderText : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderText, IsExactlyTheFormatLine) {
  EXPECT_EQ(HeaderOf(GetParam()), GetParam().header);
}

// CreateYUVFile keeps width 718 where InitYUV makes it 720. Bottom field first has no effect while
// interlaced is 0. Rates are given in thousandths, rounded to nearest: 12.3456 becomes 12346 and
// 12.3454 becomes 12345, and a rate of 0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    AllFormats, HeaderText,
    ::testing::Values(
        HeaderCase{Call::kCreateFile, 718, 0, 0, 0, 0, "YUV4MPEG2 W718 H480 F30000:1001 Ip A0:0\n"},
        HeaderCase{Call::kStandard, 718, 0, 0, 0, 0, "YUV4MPEG2 W720 H480 F30000:1001 Ip A0:0\n"},
        HeaderCase{Call::kStandard, 720, 1, 0, 0, 0, "YUV4MPEG2 W720 H480 F25000:1000 Ip A0:0\n"},
        HeaderCase{Call::kInterlaced, 720, 0, 1, 0, 0, "YUV4MPEG2 W720 H480 F30000:1001 It A0:0\n"},
        HeaderCase{Call::kInterlaced, 720, 0, 1, 1, 0, "YUV4MPEG2 W720 H480 F30000:1001 Ib A0:0\n"},
        HeaderCase{Call::kInterlaced, 720, 1, 1, 0, 0, "YUV4MPEG2 W720 H480 F25000:1000 It A0:0\n"},
        HeaderCase{Call::kInterlaced, 720, 1, 1, 1, 0, "YUV4MPEG2 W720 H480 F25000:1000 Ib A0:0\n"},
        HeaderCase{Call::kInterlaced, 720, 1, 0, 1, 0, "YUV4MPEG2 W720 H480 F25000:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 25.0, "YUV4MPEG2 W640 H480 F25000:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 23.976, "YUV4MPEG2 W640 H480 F23976:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 29.97, "YUV4MPEG2 W640 H480 F29970:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 12.3456, "YUV4MPEG2 W640 H480 F12346:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 12.3454, "YUV4MPEG2 W640 H480 F12345:1000 Ip A0:0\n"},
        HeaderCase{Call::kRate, 640, 0, 0, 0, 0.0, "YUV4MPEG2 W640 H480 F0:1000 Ip A0:0\n"}),
    CaseName);

TEST(HeaderText, StandardHeaderFor718x480IsFortyBytes) {
  EXPECT_EQ(HeaderOf({Call::kStandard, 718, 0, 0, 0, 0, ""}).size(), 40u);
}

TEST(WidthRounding, InitYuvRoundsUpToAMultipleOfFour) {
  const struct {
    int width;
    int adopted;
  } cases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {718, 720}, {720, 720}};
  for (const auto& c : cases) {
    TempDir dir;
    CDravik writer;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), c.width, 2, 1, 0u, 0), 1) << c.width;
    EXPECT_EQ(writer.m_nWidth, c.adopted) << c.width;
    // The luma size follows the rounded width: width 5 becomes 8, and with height 2 that is 16
    // bytes, not 10.
    EXPECT_EQ(writer.m_nLumaSize, static_cast<unsigned>(c.adopted * 2)) << c.width;
    writer.CloseFile();
  }
}

TEST(RawOutput, InitYuvWritesNoHeaderButCreateYuvFileDoes) {
  EXPECT_EQ(HeaderOf({Call::kStandard, 720, 1, 0, 0, 0, ""}, 0), "");
  EXPECT_EQ(HeaderOf({Call::kRate, 720, 0, 0, 0, 25.0, ""}, 0), "");
  EXPECT_EQ(HeaderOf({Call::kCreateFile, 718, 0, 0, 0, 0, ""}, 0),
            "YUV4MPEG2 W718 H480 F30000:1001 Ip A0:0\n");
}

// The trap the header warns of: the type of the fourth argument picks the
// overload, and an int with seven arguments is the interlaced opening.
TEST(Overloads, AnIntRateWithSevenArgumentsIsTheInterlacedOpening) {
  TestPipe pipe;
  CDravik writer(0);
  // Here 25 is merely a nonzero PAL flag, and the last two arguments are interlaced 0 and bottom
  // field first 1, so neither a rate nor a retry is stored.
  ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25, 0u, 0, 1), 1);
  EXPECT_EQ(writer.m_bRetryHeader, 0);
  EXPECT_EQ(writer.m_dFrameRate, 0.0);
  // The same pipe handle is opened again, which works because an opening does not close the handle
  // held before; the single CloseFile closes it once.
  ASSERT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25.0, 0u, 0, 1), 1);
  EXPECT_EQ(writer.m_bRetryHeader, 1);
  EXPECT_EQ(writer.m_dFrameRate, 25.0);
  writer.CloseFile();
}

}  // namespace
}  // namespace dravik::test
