/*
 * Makes a uniquely named folder by letting the creating call itself refuse an existing name, so
 * there is no gap between checking and creating.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <stdlib.h>
#endif

namespace dravik::test {

std::filesystem::path NewTempFolder(const std::string& prefix) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
  // Shared by all threads of the process, so simultaneous calls get different numbers.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path path =
        base / (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(GetTickCount()));
    if (CreateDirectoryW(path.wstring().c_str(), nullptr)) return path;
    // Only a name already taken is worth another try; other errors would repeat.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary folder under " + base.string());
#else
  const std::string pattern = (base / (prefix + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder " + pattern + ": " + std::strerror(errno));
  }
  return std::filesystem::path(name.data());
#endif
}

}  // namespace dravik::test
