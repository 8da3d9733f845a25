/*
 * Opens the program's output on Windows, either standard output or a newly created file, and tells
 * how many bytes have gone into it. Opening records the handle's kind and its starting position,
 * and the count is the later position less that start. Pipes and devices have no position here, so
 * they give no count.
 */
#include "output.h"

#include <fcntl.h>
#include <io.h>
#include <cstdio>

#include "error_text.h"

namespace cli {
namespace {

bool is_console(HANDLE handle) {
  // Other character devices, such as NUL, also report FILE_TYPE_CHAR; only a console answers
  // GetConsoleMode, so output sent to NUL is still accepted.
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

std::optional<int64_t> file_position(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER zero{}, position{};
  // A move of zero bytes from the current place reads the position without changing it.
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return std::nullopt;
  return position.QuadPart;
}

OutputKind kind_of(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return OutputKind::File;
    case FILE_TYPE_PIPE:
      return OutputKind::Pipe;
    default:
      return OutputKind::Device;
  }
}

}  // namespace

Output Output::open(const std::string& name) {
  Output output;
  if (name == "-") {
    output.handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    output.name_ = "standard output";
    if (output.handle_ == nullptr || output.handle_ == INVALID_HANDLE_VALUE) {
      throw OutputError("there is no standard output: give -o FILE");
    }
    if (is_console(output.handle_)) {
      throw OutputError("standard output is a terminal: give -o FILE or send the stream to a pipe");
    }
    // In text mode the C runtime's stdout would write each 0x0A byte as 0x0D 0x0A and spoil binary
    // data.
    _setmode(_fileno(stdout), _O_BINARY);
  } else {
    // CREATE_ALWAYS empties an existing file, and the share mode of 0 keeps others from opening it
    // while this handle is open.
    output.handle_ =
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output.handle_ == INVALID_HANDLE_VALUE) throw OutputError(name + ": " + last_error_text());
    output.name_ = name;
  }
  output.kind_ = kind_of(output.handle_);
  // Redirected output may not begin at zero: started at 1000 and now at 1500, it counts 500 bytes.
  output.start_ = file_position(output.handle_);
  return output;
}

std::optional<int64_t> Output::bytes_written() const {
  const std::optional<int64_t> now = file_position(handle_);
  if (!now || !start_) return std::nullopt;
  return *now - *start_;
}

}  // namespace cli
