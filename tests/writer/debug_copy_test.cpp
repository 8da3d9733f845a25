// The diagnostic copy: numbered names, framed content, missing drives and
// one copy held at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Dravik.h"
#include "stdout_capture.h"
#include "support/drives.h"
#include "support/pipe.h"
#include "support/stream_parser.h"
#include "support/temp_dir.h"
#include "writer_test_util.h"

namespace dravik::test {
namespace {

// Turns on m_bDebugCopy and compares the copy with the writer's real output. DriveMap supplies the
// folders that stand for drives P: and D:; the standard opening puts its copy in folder 1 of P:,
// the rate-based one in folder 1 of D:. The folder must exist before the opening, since the writer
// does not create it. A copy starts at an opening, takes the frames appended after it and ends at
// CloseFile or at the next InitYUV that starts another.
constexpr char kStandardHeader[] = "YUV4MPEG2 W64 H32 F30000:1001 Ip A0:0\n";
constexpr char kRateHeader[] = "YUV4MPEG2 W64 H32 F25000:1000 Ip A0:0\n";
// Leaves out the terminating null of the literal, giving 38 bytes.
constexpr size_t kHeaderBytes = sizeof kStandardHeader - 1;

std::string CopyName(int number) {
  char name[32];
  // Two digits are a minimum, not a limit: 7 gives out_07.yuv and 100 gives out_100.yuv.
  std::snprintf(name, sizeof name, "out_%02d.yuv", number);
  return name;
}

// The folder 1 of drive P: or D:, created.
std::filesystem::path CopyFolder(const DriveMap& drives, char drive) {
  std::filesystem::path folder = drives.Folder(drive) / "1";
  std::filesystem::create_directories(folder);
  return folder;
}

// Whether this process still holds `file` open.
bool HeldOpen(const std::filesystem::path& file) {
#ifdef _WIN32
  // The writer shares its copy for reading only.
  HANDLE probe = CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Asking for write access conflicts with that sharing mode, so a sharing violation means the
  // copy is open. Another error, such as a file that is not there, counts as not held.
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
#else
  // The links in /proc/self/fd point to resolved paths, so the name has to be resolved before the
  // two can be compared.
  const auto wanted = std::filesystem::weakly_canonical(file);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    // A link that cannot be read is passed over instead of ending the search.
    if (!error && target == wanted) return true;
  }
  return false;
#endif
}

struct NumberingCase {
  const char* name;
  int firstTaken, lastTaken;  // names present before the opening
  int alsoTaken;              // one more, 0 for none
  const char* created;
};

// The range 0 to -1 is empty. 01 and 03 shows that a gap is filled before the numbers go on, and
// with all 200 names taken the last one is written over.
const NumberingCase kNumbering[] = {
    {"none taken", 0, -1, 0, "out_01.yuv"}, {"01 and 02", 1, 2, 0, "out_03.yuv"},
    {"01 and 03", 1, 1, 3, "out_02.yuv"},   {"01 to 06", 1, 6, 0, "out_07.yuv"},
    {"01 to 99", 1, 99, 0, "out_100.yuv"},  {"all 200", 1, 200, 0, "out_200.yuv"},
};

TEST(DebugCopy, TakesTheFirstFreeNumberOnTheOpeningsDrive) {
  for (bool rateBased : {false, true}) {
    for (const NumberingCase& c : kNumbering) {
      SCOPED_TRACE(testing::Message() << (rateBased ? "D: " : "P: ") << c.name);
      TempDir dir;
      DriveMap drives;
      const auto folder = CopyFolder(drives, rateBased ? 'D' : 'P');
      std::vector<std::string> taken;
      for (int n = c.firstTaken; n <= c.lastTaken; ++n) taken.push_back(CopyName(n));
      if (c.alsoTaken != 0) taken.push_back(CopyName(c.alsoTaken));
      for (const auto& name : taken) WriteFileText(folder / name, "earlier");
      CDravik writer;
      writer.m_bDebugCopy = 1;
      HANDLE output = CreateOutputFile(dir.File("o"));
      // The double rate and the extra argument select the rate-based overload.
      ASSERT_EQ(rateBased ? writer.InitYUV(output, 64, 32, 25.0, 0u, 0, 0)
                          : writer.InitYUV(output, 64, 32, 0, 0u, 0),
                1);
      writer.CloseFile();
      EXPECT_EQ(ReadFileText(folder / c.created), rateBased ? kRateHeader : kStandardHeader);
      for (const auto& name : taken) {
        // With all 200 taken, the created name is itself among the earlier files and no longer
        // holds its old text.
        if (name != c.created) {
          EXPECT_EQ(ReadFileText(folder / name), "earlier") << name;
        }
      }
      // Nothing on the other drive.
      EXPECT_FALSE(std::filesystem::exists(drives.Folder(rateBased ? 'P' : 'D') / "1"));
    }
  }
}

TEST(DebugCopy, HoldsAFramedStreamForFramedAndRawWriters) {
  const auto picture = SolidPicture(64, 32, 0x11, 0x77, 0xcc);
  for (int framed : {1, 0}) {
    SCOPED_TRACE(framed ? "framed" : "raw");
    TempDir dir;
    DriveMap drives;
    const auto folder = CopyFolder(drives, 'P');
    CDravik writer(framed);
    writer.m_bDebugCopy = 1;
    ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("o")), 64, 32, 0, 0u, 0), 1);
    EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 3, nullptr), 1);
    writer.CloseFile();
    const auto output = ReadFileBytes(dir.File("o"));
    const auto copy = ReadFileBytes(folder / "out_01.yuv");
    // A raw writer's output has neither header nor FRAME lines while its copy has both, so whole
    // files can be compared for the framed writer only; the parsed frames are compared for both.
    if (framed) {
      EXPECT_EQ(copy, output);
    }
    ParsedStream bare = ParseStream(output, FrameBytes(64, 32), framed != 0, framed != 0);
    ParsedStream mirrored = ParseStream(copy, FrameBytes(64, 32), true, true);
    EXPECT_TRUE(bare.complete);
    EXPECT_TRUE(mirrored.complete);
    EXPECT_EQ(mirrored.header, kStandardHeader);
    EXPECT_EQ(bare.frames.size(), 3u);
    EXPECT_EQ(mirrored.frames, bare.frames);
  }
}

TEST(DebugCopy, AMissingDriveOrFolderLeavesTheOutputAndTheResultAlone) {
  const auto picture = SolidPicture(64, 32, 0x11, 0x77, 0xcc);
  for (bool rateBased : {false, true}) {
    for (bool driveMissing : {true, false}) {
      SCOPED_TRACE(rateBased ? "rate-based on D:" : "standard on P:");
      SCOPED_TRACE(driveMissing ? "no drive" : "the drive without its folder 1");
      std::vector<uint8_t> outputs[2];
      // Runs the same steps without and with the copy, so that the two outputs can be compared
      // byte for byte below.
      for (int copyOn : {0, 1}) {
        TempDir dir;
        DriveMap drives;
        if (driveMissing) drives.Remove(rateBased ? 'D' : 'P');
        CDravik writer;
        writer.m_bDebugCopy = copyOn;
        HANDLE output = CreateOutputFile(dir.File("o"));
        StdoutCapture printed;
        ASSERT_EQ(rateBased ? writer.InitYUV(output, 64, 32, 25.0, 0u, 0, 0)
                            : writer.InitYUV(output, 64, 32, 0, 0u, 0),
                  1);
        EXPECT_EQ(writer.m_hDebugCopy, nullptr);
        EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 2, nullptr), 1);
        writer.CloseFile();
        // Only the rate-based opening prints the failure. Error 3 is the Windows code for a path
        // not found, expected for a missing drive and a missing folder alike.
        const bool reported = copyOn && rateBased;
        EXPECT_EQ(printed.Text(), reported ? "Could not open file (error 3)\n" : "");
        outputs[copyOn] = ReadFileBytes(dir.File("o"));
      }
      EXPECT_EQ(outputs[1], outputs[0]);
    }
  }
}

TEST(DebugCopy, AFailedRateBasedHeaderStartsNoCopy) {
  DriveMap drives;
  const auto folder = CopyFolder(drives, 'D');
  TestPipe pipe;
  // Without a reader the header write fails. The empty folder at the end shows that the rate-based
  // opening creates its copy only once the header is out.
  pipe.CloseReadEnd();
  CDravik writer;
  writer.m_bDebugCopy = 1;
  EXPECT_EQ(writer.InitYUV(pipe.WriteHandle(), 64, 32, 25.0, 0u, 0, 0), 0);
  EXPECT_EQ(writer.m_hDebugCopy, nullptr);
  writer.CloseFile();
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(DebugCopy, ANewCopyClosesTheEarlierOne) {
  TempDir dir;
  DriveMap drives;
  const auto folder = CopyFolder(drives, 'P');
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  CDravik writer;
  writer.m_bDebugCopy = 1;
  // Kept by the test because a second InitYUV without CloseFile replaces the output handle but
  // does not close it; the test does so further down.
  HANDLE first = CreateOutputFile(dir.File("first"));
  ASSERT_EQ(writer.InitYUV(first, 64, 32, 0, 0u, 0), 1);
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 1, nullptr), 1);
  EXPECT_TRUE(HeldOpen(folder / "out_01.yuv"));
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("second")), 64, 32, 0, 0u, 0), 1);
  EXPECT_FALSE(HeldOpen(folder / "out_01.yuv"));
  EXPECT_TRUE(HeldOpen(folder / "out_02.yuv"));
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 2, nullptr), 1);
  writer.CloseFile();
  CloseHandle(first);
  EXPECT_FALSE(HeldOpen(folder / "out_02.yuv"));
  const size_t record = 6 + FrameBytes(64, 32);
  // A record is 6 + 3072 = 3078 bytes, so the first copy has 38 + 3078 = 3116 and the second 38 +
  // 6156 = 6194. Frames appended after the second opening must not reach the first copy.
  EXPECT_EQ(ReadFileBytes(folder / "out_01.yuv").size(), kHeaderBytes + record);
  EXPECT_EQ(ReadFileBytes(folder / "out_02.yuv").size(), kHeaderBytes + 2 * record);
  // After CloseFile the next opening takes the next free number.
  ASSERT_EQ(writer.InitYUV(CreateOutputFile(dir.File("third")), 64, 32, 0, 0u, 0), 1);
  writer.CloseFile();
  // Nothing was appended after the third opening, so its copy is a header alone.
  EXPECT_EQ(ReadFileText(folder / "out_03.yuv"), kStandardHeader);
  EXPECT_EQ(ReadFileBytes(folder / "out_02.yuv").size(), kHeaderBytes + 2 * record);
}

TEST(DebugCopy, CreateYuvFileKeepsTheCopyOfTheEarlierOpening) {
  TempDir dir;
  DriveMap drives;
  const auto folder = CopyFolder(drives, 'P');
  CDravik writer;
  writer.m_bDebugCopy = 1;
  HANDLE first = CreateOutputFile(dir.File("first"));
  ASSERT_EQ(writer.InitYUV(first, 64, 32, 0, 0u, 0), 1);
  // Changes the output but neither closes the current copy nor starts a new one, so the frames
  // appended next go to the created file and to out_01.yuv. The size stays 64 x 32, which keeps
  // the copy's one header valid for them.
  ASSERT_EQ(writer.CreateYUVFile(dir.File("created").c_str(), 64, 32), 1);
  const auto picture = SolidPicture(64, 32, 0, 0, 0);
  EXPECT_EQ(writer.AppendFrame(picture.data(), 64, 32, 2, nullptr), 1);
  writer.CloseFile();
  CloseHandle(first);
  EXPECT_FALSE(std::filesystem::exists(folder / "out_02.yuv"));
  ParsedStream copy = ParseStream(ReadFileBytes(folder / "out_01.yuv"), FrameBytes(64, 32), true, true);
  ParsedStream created = ParseStream(ReadFileBytes(dir.File("created")), FrameBytes(64, 32), true, true);
  EXPECT_EQ(copy.frames.size(), 2u);
  EXPECT_EQ(copy.frames, created.frames);
}

}  // namespace
}  // namespace dravik::test
