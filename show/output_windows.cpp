/*
 * Turns an output name into a Windows handle ready for writing, and answers questions about
 * outputs beforehand. Open takes "-" as standard output, stages the names that StagedFile picks
 * and opens the rest directly, while Adopt wraps a handle made elsewhere. Both record the handle's
 * kind and starting position, which CutTo later needs to trim a file back. The free functions
 * share no state with Output and report a failed query as false or an empty result.
 */
#include "output.h"

#include <fcntl.h>
#include <io.h>
#include <cctype>
#include <cstdio>
#include <utility>

#include "error_text.h"
#include "wide_text.h"

namespace dravik::show {
namespace {

bool IsConsole(HANDLE handle) {
  // Asked for its success alone: NUL is a character device too, but has no console mode.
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
    // In text mode the C runtime would write a "\n" sent through stdout as "\r\n", which spoils
    // binary data; writes straight to the handle are not touched.
    _setmode(_fileno(stdout), _O_BINARY);
  } else {
    if (StagedFile::Stages(name)) {
      // TRUNCATE_EXISTING fails when there is no file, so Create must leave one at Path() before
      // it is opened here.
      output.staged_.emplace(StagedFile::Create(name));
      // Shared for deletion, so that a show that fails removes it whoever
      // still holds it.
      output.handle_ =
          CreateFileW(WideFromUtf8(output.staged_->Path()).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
      // A pipe is opened as its client; other devices as they are.
      output.handle_ = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                   InDeviceNamespace(name) ? OPEN_EXISTING : CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (output.handle_ == INVALID_HANDLE_VALUE) throw OutputError(name + ": " + LastErrorText());
    output.name_ = name;
  }
  // Both are read from the handle, not the name, so standard output redirected into a file counts
  // as a file.
  output.kind_ = KindOf(output.handle_);
  output.start_ = FilePosition(output.handle_);
  return output;
}

Output Output::Adopt(HANDLE handle) {
  Output output;
  output.handle_ = handle;
  output.name_ = "the output";
  output.kind_ = KindOf(handle);
  output.start_ = FilePosition(handle);
  return output;
}

// bytes counts from start_, not from the file's beginning: with a start of 500 and bytes of 100
// the file ends at 600, and what stood before the start stays. Pipes and devices are left alone,
// and a failure is not reported.
void Output::CutTo(int64_t bytes) const {
  if (kind_ != OutputKind::kFile || !start_) return;
  // The calls below can change the thread's last error; the one the caller had is put back.
  const DWORD error = GetLastError();
  LARGE_INTEGER end{};
  end.QuadPart = *start_ + bytes;
  // SetEndOfFile cuts at the current position, so it must not run when the move has failed.
  if (SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN)) SetEndOfFile(handle_);
  SetLastError(error);
}

namespace {

// The volume and the file's index on it, which name one file however the
// path spells it.
std::optional<std::pair<DWORD, uint64_t>> FileIdentity(const std::string& path) {
  const HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return std::nullopt;
  return std::make_pair(info.dwVolumeSerialNumber,
                        (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow);
}

}  // namespace

// "C:\tmp\nul.txt" gives "NUL" and "com1" gives "COM1", while "COM10" fails the length test and
// gives an empty string.
std::string ReservedDeviceName(const std::string& name) {
  // The last part of the path, up to its first dot, without trailing spaces.
  const size_t slash = name.find_last_of("/\\:");
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // toupper is undefined for negative values, which bytes from 0x80 up would be as a signed char.
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* reserved : kNames) {
    if (base == reserved) return base;
  }
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
      base[3] >= '1' && base[3] <= '9')
    return base;
  return std::string();
}

bool InDeviceNamespace(const std::string& name) {
  return name.size() > 4 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
         name[2] == '.' && (name[3] == '\\' || name[3] == '/');
}

bool OutputIsTerminal(const std::string& name) {
  if (InDeviceNamespace(name)) return false;
  const std::string device = ReservedDeviceName(name);
  if (device == "CON" || device == "CONOUT$" || device == "CONIN$") return true;
  // OPEN_EXISTING keeps the probe from creating the file it asks about.
  const HANDLE handle = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool console = IsConsole(handle);
  CloseHandle(handle);
  return console;
}

bool StandardOutputIsTerminal() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE && IsConsole(out);
}

std::optional<uint64_t> FreeBytesFor(const std::string& output) {
  if (output == "-") return std::nullopt;
  const std::wstring wide = WideFromUtf8(output);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  // The slash stays with the folder: "D:\out.bin" asks about "D:\", whereas "D:" would mean the
  // drive's current folder.
  const size_t slash = wide.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? L"." : wide.substr(0, slash + 1);
  ULARGE_INTEGER free{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) return std::nullopt;
  return free.QuadPart;
}

HANDLE DiscardingHandle() {
  const HANDLE handle =
      CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

std::optional<std::string> InputAtOutput(const std::string& output, const std::vector<std::string>& inputs) {
  // A pipe opened to be looked at would be taken from its writer.
  if (output == "-" || InDeviceNamespace(output)) return std::nullopt;
  const auto target = FileIdentity(output);
  // Must come before the loop: two empty optionals compare equal, so an input that cannot be
  // opened would otherwise match an output that does not exist yet.
  if (!target) return std::nullopt;
  for (const std::string& input : inputs) {
    if (FileIdentity(input) == target) return input;
  }
  return std::nullopt;
}

}  // namespace dravik::show
