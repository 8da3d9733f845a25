#include "show/picture/file_bytes.h"

#include <gtest/gtest.h>

#include "show/picture/picture.h"
#include "support/test_pictures.h"

namespace dravik::show {
namespace {

TEST(FileBytes, ACancelEndsTheReadBetweenBlocks) {
  const std::string path = testpic::TempFolder() + "/long.bin";
  testpic::WriteFile(path, std::vector<unsigned char>(size_t{8} << 20, 7));
  EXPECT_EQ(ReadFileBytes(path).size(), size_t{8} << 20);
  int asked = 0;
  uint64_t room = 0;
  try {
    ReadFileBytes(
        path, [&](uint64_t bytes) { room = bytes; }, [&] { return ++asked == 3; });
    ADD_FAILURE() << "read to the end";
  } catch (const PictureError& error) {
    EXPECT_STREQ(error.what(), "cancelled");
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(room, uint64_t{8} << 20);
}

}  // namespace
}  // namespace dravik::show
