#include "error_text.h"

#include <string>

#include "Dravik.h"

namespace dravik::show {

std::string LastErrorText() {
  const DWORD code = GetLastError();
  switch (code) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "the reader closed the pipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file or folder";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "not enough memory";
    case ERROR_INVALID_HANDLE:
      return "the output is not open";
    case ERROR_WRITE_FAULT:
      return "input/output error";
    default:
      return "system error " + std::to_string(code);
  }
}

}  // namespace dravik::show
