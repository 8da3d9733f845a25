#include "output.h"

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "error_text.h"

namespace dravik::show {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

std::optional<int64_t> FilePosition(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER zero{}, position{};
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return std::nullopt;
  return position.QuadPart;
}

OutputKind KindOf(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return OutputKind::kFile;
    case FILE_TYPE_PIPE:
      return OutputKind::kPipe;
    default:
      return OutputKind::kDevice;
  }
}

}  // namespace

Output Output::Open(const std::string& name) {
  Output output;
  if (name == "-") {
    output.handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    output.name_ = "standard output";
    if (output.handle_ == nullptr || output.handle_ == INVALID_HANDLE_VALUE) {
      throw OutputError("there is no standard output: give -o FILE");
    }
    if (IsConsole(output.handle_)) {
      throw OutputError("standard output is a terminal: give -o FILE or send the stream to a pipe");
    }
    _setmode(_fileno(stdout), _O_BINARY);
  } else {
    output.handle_ =
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output.handle_ == INVALID_HANDLE_VALUE) throw OutputError(name + ": " + LastErrorText());
    output.name_ = name;
  }
  output.kind_ = KindOf(output.handle_);
  output.start_ = FilePosition(output.handle_);
  return output;
}

std::optional<int64_t> Output::BytesWritten() const {
  const std::optional<int64_t> now = FilePosition(handle_);
  if (!now || !start_) return std::nullopt;
  return *now - *start_;
}

}  // namespace dravik::show
