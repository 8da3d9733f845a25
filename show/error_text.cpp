/*
 * Maps the calling thread's last platform error to a phrase for a message, joining codes that mean
 * the same to the user. Call it right after the failed call, since other platform calls may
 * overwrite the code.
 */
#include "error_text.h"

#include <string>

#include "Dravik.h"

namespace dravik::show {
namespace {

// Codes only Windows gives, so that the Linux subset of the header need not
// name them.
constexpr DWORD kOutOfMemory = 14;
// These share one switch with the header's ERROR_ names, so each value must differ from theirs, or
// the duplicate case does not compile.
constexpr DWORD kWriteProtect = 19;
constexpr DWORD kNotReady = 21;
constexpr DWORD kInvalidName = 123;
constexpr DWORD kFileTooLarge = 223;
constexpr DWORD kPipeNotConnected = 233;

}  // namespace

std::string LastErrorText() {
  // Read once, before any string is built, so that nothing in between can change it.
  const DWORD code = GetLastError();
  switch (code) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case kPipeNotConnected:
      return "the reader closed the pipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kFileTooLarge:
      return "the disk is full";
    case kWriteProtect:
      return "the disk is write-protected";
    case kNotReady:
      return "the drive is not ready";
    case kInvalidName:
      return "the name cannot be used for a file here";
    case ERROR_SHARING_VIOLATION:
      return "another program has the file open";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file or folder";
    case ERROR_NOT_ENOUGH_MEMORY:
    case kOutOfMemory:
      return "not enough memory";
    case ERROR_INVALID_HANDLE:
      return "the output is not open";
    case ERROR_WRITE_FAULT:
      return "input/output error";
    case ERROR_GEN_FAILURE:
      return "the device does not work";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "too many open files";
    case ERROR_FILE_EXISTS:
      return "the file exists already";
    case ERROR_INVALID_PARAMETER:
      return "invalid argument";
    // The call failed without setting a code.
    case ERROR_SUCCESS:
      return "the system gave no reason";
    default:
      // Codes without words keep their decimal number, such as "system error 1234", so that they
      // can be looked up.
      return "system error " + std::to_string(code);
  }
}

}  // namespace dravik::show
