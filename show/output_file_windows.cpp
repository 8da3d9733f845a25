/*
 * Stages an output on Windows: decides whether a name can be staged, creates an empty temporary
 * file beside it, then moves that file over the name or deletes it. Create closes its own handle,
 * so the writer opens the file again by its path. pending_ ties the steps together: Create sets
 * it, a successful Commit or a Discard clears it, and both return at once while it is false.
 */
#include <windows.h>

#include <cstdio>

#include "error_text.h"
#include "output.h"
#include "output_file.h"
#include "wide_text.h"

namespace dravik::show {
namespace {

// Characters of the target's name kept in the temporary name, which stays
// within the 255-character limit of a name.
constexpr size_t kNameCharsKept = 200;

std::wstring TemporaryName(const std::wstring& final, unsigned attempt) {
  const size_t slash = final.find_last_of(L"/\\");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : final.substr(0, slash + 1);
  const std::wstring name = final.substr(folder.size()).substr(0, kNameCharsKept);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The attempt number changes the low bits, so a retry gets another name even if the counter has
  // not moved. "C:\a\show.y4m" may give "C:\a\.show.y4m.0012ab34.part": the same folder, so the
  // final move stays on one volume.
  const unsigned long long tag = static_cast<unsigned long long>(now.QuadPart) * 2654435761u ^
                                 (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ attempt;
  wchar_t suffix[40];
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%08llx.part", tag & 0xFFFFFFFFull);
  return folder + L"." + name + suffix;
}

}  // namespace

bool StagedFile::Stages(const std::string& target) {
  // Opening a pipe to look at it would take the server's instance; a
  // device's name (NUL, COM1) names it in every folder.
  if (InDeviceNamespace(target) || !ReservedDeviceName(target).empty()) return false;
  // Access 0 only queries the file, and without backup semantics a folder could not be opened and
  // recognised.
  const HANDLE file =
      CreateFileW(WideFromUtf8(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder =
      GetFileInformationByHandle(file, &info) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  if (folder) throw OutputError(target + ": is a folder");
  return disk;
}

StagedFile StagedFile::Create(const std::string& target) {
  StagedFile file;
  file.target_ = target;
  file.final_ = target;
  const std::wstring wide = WideFromUtf8(target);
  file.replaces_ = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring path = TemporaryName(wide, attempt);
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // CREATE_NEW never takes over an existing file. Attempts 0 to 99 move on to another name; a
      // collision on attempt 100 is reported.
      if (GetLastError() == ERROR_FILE_EXISTS && attempt < 100) continue;
      throw OutputError(target + ": " + LastErrorText());
    }
    CloseHandle(handle);
    file.path_ = Utf8FromWide(path);
    file.pending_ = true;
    return file;
  }
}

std::optional<std::string> StagedFile::Commit() {
  if (!pending_) return std::nullopt;
  if (!MoveFileExW(WideFromUtf8(path_).c_str(), WideFromUtf8(final_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return target_ + ": cannot replace it: " + LastErrorText() + "; what was written is kept as " + path_;
  }
  pending_ = false;
  return std::nullopt;
}

void StagedFile::Discard() {
  if (!pending_) return;
  // Deleting may change the last error, which a caller already handling a failure may still want
  // to read.
  const DWORD error = GetLastError();
  DeleteFileW(WideFromUtf8(path_).c_str());
  SetLastError(error);
  pending_ = false;
}

void RemoveStagedFilesNow() {}

}  // namespace dravik::show
