// The output: bytes counted, a file cut back to whole frames, the output
// that names one of the inputs.
#include "show/output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_pictures.h"

namespace dravik::show {
namespace {

bool Write(HANDLE handle, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

TEST(Output, CountsWhatWasWrittenAndCutsAFileBack) {
  const std::string path = testpic::TempFolder() + "/cut.y4m";
  Output output = Output::Open(path);
  ASSERT_EQ(output.Kind(), OutputKind::kFile);
  EXPECT_TRUE(output.CountsBytes());
  ASSERT_TRUE(Write(output.Handle(), "header\nFRAME\nwhole FRAME\npart"));
  EXPECT_EQ(output.BytesWritten(), 29);
  SetLastError(ERROR_DISK_FULL);
  output.CutTo(25);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);  // the failure's reason kept for the message
  // Writing goes on at the new end.
  ASSERT_TRUE(Write(output.Handle(), "!"));
  CloseHandle(output.Handle());
  const std::vector<unsigned char> bytes = testpic::ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "header\nFRAME\nwhole FRAME\n!");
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
