// Windows paths with a drive letter, mapped the way Wine maps drives.
#ifndef DRAVIK_PLATFORM_POSIX_DOS_PATH_H
#define DRAVIK_PLATFORM_POSIX_DOS_PATH_H

#include <string>

#include "Dravik.h"

namespace dravik::platform {

// "P:\1\a.yuv" becomes "$DRAVIK_DOSDEVICES/p:/1/a.yuv" when that drive link
// exists; other paths stay as they are. False (with the Win32 error in
// `error`) when the drive does not exist.
bool MapDosPath(const char* path, std::string* mapped, DWORD* error);

}  // namespace dravik::platform

#endif
