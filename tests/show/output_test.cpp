// The output: a file cut back to whole frames, the output that names one of
// the inputs.
#include "show/output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

bool Write(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

TEST(Output, CutsAFileBack) {
  const std::string path = testpic::TempFolder() + "/cut.y4m";
  Output output = Output::Open(path);
  ASSERT_EQ(output.Kind(), OutputKind::kFile);
  ASSERT_TRUE(Write(output.Handle(), "header\nFRAME\nwhole FRAME\npart"));
  SetLastError(ERROR_DISK_FULL);
  output.CutTo(25);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);  // the failure's reason kept for the message
  // Writing goes on at the new end.
  ASSERT_TRUE(Write(output.Handle(), "!"));
  CloseHandle(output.Handle());
  ASSERT_EQ(output.Commit(), std::nullopt);
  const std::vector<unsigned char> bytes = testpic::ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "header\nFRAME\nwhole FRAME\n!");
}

// The file takes its name only when committed; until then, and when never
// committed, an earlier file of the name stays as it was.
TEST(Output, AFileTakesItsNameOnlyWhenCommitted) {
  const std::string folder = testpic::TempFolder() + "/staged";
  std::filesystem::create_directory(std::filesystem::u8path(folder));
  const std::string earlier = folder + "/earlier.y4m";
  testpic::WriteFile(earlier, {'o', 'l', 'd'});
  const auto text = [](const std::string& path) {
    const std::vector<unsigned char> bytes = testpic::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  };
  {
    Output output = Output::Open(earlier);
    ASSERT_TRUE(Write(output.Handle(), "new"));
    CloseHandle(output.Handle());
    EXPECT_EQ(text(earlier), "old");
    EXPECT_EQ(output.FailureNote(), "; " + earlier + " is left as it was");
  }
  EXPECT_EQ(text(earlier), "old");
  {
    Output output = Output::Open(earlier);
    ASSERT_TRUE(Write(output.Handle(), "new"));
    CloseHandle(output.Handle());
    ASSERT_EQ(output.Commit(), std::nullopt);
  }
  EXPECT_EQ(text(earlier), "new");

  const std::string fresh = folder + "/fresh.y4m";
  {
    StagedFile file = StagedFile::Create(fresh);
    EXPECT_FALSE(file.Replaces());
    EXPECT_EQ(file.UntouchedText(), fresh + " was not made");
    EXPECT_EQ(text(file.Path()), "");
  }
  EXPECT_TRUE(testpic::ReadFile(fresh).empty());
  // No temporary file is left.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
  EXPECT_THROW(Output::Open(folder), OutputError);
}

TEST(Output, TellsTheInputThatIsTheOutput) {
  const std::string folder = testpic::TempFolder();
  const std::string picture = folder + "/same.bmp";
  testpic::WriteFile(picture, {'B', 'M'});
  testpic::WriteFile(folder + "/other.bmp", {'B', 'M'});
  const std::vector<std::string> inputs = {folder + "/other.bmp", picture};
  EXPECT_EQ(InputAtOutput(folder + "/./same.bmp", inputs), picture);
  EXPECT_EQ(InputAtOutput(folder + "/missing.y4m", inputs), std::nullopt);
  EXPECT_EQ(InputAtOutput("-", inputs), std::nullopt);
}

}  // namespace
}  // namespace dravik::show
