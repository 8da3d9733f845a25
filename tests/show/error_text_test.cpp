#include "show/error_text.h"

#include <gtest/gtest.h>

#include "Dravik.h"

namespace dravik::show {
namespace {

// Every code that a failed open or write leaves (on Linux from the errno the
// platform layer maps) reads as words, not as a number.
TEST(ErrorText, CodesOfFailedOpensAndWritesReadAsWords) {
  const struct {
    DWORD code;
    const char* words;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "no such file or folder"},
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
      {ERROR_INVALID_HANDLE, "the output is not open"},
      {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
      {ERROR_WRITE_FAULT, "input/output error"},
      {ERROR_GEN_FAILURE, "the device does not work"},
      {ERROR_FILE_EXISTS, "the file exists already"},
      {ERROR_INVALID_PARAMETER, "invalid argument"},
      {ERROR_BROKEN_PIPE, "the reader closed the pipe"},
      {ERROR_DISK_FULL, "the disk is full"},
  };
  for (const auto& c : cases) {
    SetLastError(c.code);
    EXPECT_EQ(LastErrorText(), c.words) << c.code;
  }
  SetLastError(1234);
  EXPECT_EQ(LastErrorText(), "system error 1234");
}

}  // namespace
}  // namespace dravik::show
