// Who closes what: CloseFile closes the output and the diagnostic copy once,
// destruction closes the copy and leaves an open output to the host.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dravik.h"
#include "support/drives.h"
#include "support/temp_dir.h"
#include "writer/writer_test_util.h"

namespace dravik::test {
namespace {

int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count - 1;  // the folder's own descriptor
}

bool DescriptorOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

class HandleOwnershipTest : public ::testing::Test {
 protected:
  // A writer with its diagnostic copy on, opened on a new file.
  void OpenWithCopy(CDravik& writer) {
    std::filesystem::create_directories(drives_.Folder('P') / "1");
    HANDLE output = CreateOutputFile(dir_.File("out.y4m"));
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    writer.m_bDebugCopy = 1;
    ASSERT_EQ(writer.InitYUV(output, 64, 32, 1, 0u, 0), 1);
    ASSERT_NE(writer.m_hDebugCopy, nullptr);
    std::vector<uint8_t> picture = SolidPicture(16, 16, 1, 2, 3);
    ASSERT_EQ(writer.AppendFrame(picture.data(), 16, 16, 2, nullptr), 1);
  }

  TempDir dir_;
  DriveMap drives_;
};

TEST_F(HandleOwnershipTest, CloseFileLeavesNoDescriptorOpen) {
  const int before = OpenDescriptors();
  {
    CDravik writer;
    OpenWithCopy(writer);
    EXPECT_EQ(OpenDescriptors(), before + 2);
    writer.CloseFile();
    EXPECT_EQ(OpenDescriptors(), before);
  }
  CDravik byPath;
  ASSERT_EQ(byPath.CreateYUVFile(dir_.File("by_path.y4m").c_str(), 64, 32), 1);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  byPath.CloseFile();
  EXPECT_EQ(OpenDescriptors(), before);
}

// Descriptors freed by CloseFile are handed out again at once; a second
// close by the writer would hit the new owners.
TEST_F(HandleOwnershipTest, NothingIsClosedTwice) {
  auto writer = std::make_unique<CDravik>();
  OpenWithCopy(*writer);
  writer->CloseFile();
  int reused[2] = {open("/dev/null", O_WRONLY | O_CLOEXEC), open("/dev/null", O_WRONLY | O_CLOEXEC)};
  writer->CloseFile();
  writer.reset();
  for (int fd : reused) {
    EXPECT_TRUE(DescriptorOpen(fd));
    close(fd);
  }
}

TEST_F(HandleOwnershipTest, DestructionLeavesTheOutputOpenAndClosesTheCopy) {
  const int before = OpenDescriptors();
  HANDLE output = nullptr;
  {
    CDravik writer;
    OpenWithCopy(writer);
    output = writer.m_hOutput;
  }
  EXPECT_EQ(OpenDescriptors(), before + 1);
  const char tail[] = "tail";
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(output, tail, 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  EXPECT_TRUE(CloseHandle(output));
  EXPECT_EQ(OpenDescriptors(), before);
  std::vector<uint8_t> bytes = ReadFileBytes(dir_.Path() / "out.y4m");
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "tail");
}

// A copy gets no handles, so neither copy nor original closes the other's.
TEST_F(HandleOwnershipTest, CopiedWriterOwnsNoHandle) {
  const int before = OpenDescriptors();
  CDravik writer;
  OpenWithCopy(writer);
  {
    CDravik copy(writer);
    EXPECT_EQ(copy.m_hOutput, nullptr);
    EXPECT_EQ(copy.m_hDebugCopy, nullptr);
    copy.CloseFile();
  }
  EXPECT_EQ(OpenDescriptors(), before + 2);
  writer.CloseFile();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace dravik::test
