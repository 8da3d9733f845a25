/*
 * Rewrites a drive-letter path onto a directory tree named by an environment variable, after
 * checking that the drive's entry is a directory, and copies other paths through unchanged.
 */
#include "dos_path.h"

#include <sys/stat.h>
#include <cctype>
#include <cstdlib>

namespace dravik::platform {

bool MapDosPath(const char* path, std::string* mapped, DWORD* error) {
  if (!(std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')) {
    *mapped = path;
    return true;
  }
  const char* devices = std::getenv("DRAVIK_DOSDEVICES");
  if (devices == nullptr || devices[0] == '\0') {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::string drive = std::string(devices) + "/";
  drive += static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  drive += ':';
  struct stat info;
  // stat follows links, so a drive link passes when its target is a directory.
  if (stat(drive.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::string rest(path + 2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // "P:" alone leaves nothing after the drive and ends as "p:/".
  if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
  *mapped = drive + rest;
  return true;
}

}  // namespace dravik::platform
