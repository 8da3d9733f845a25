// Words for the Win32 error codes that the writer's platform reports.
#ifndef DRAVIK_SHOW_ERROR_TEXT_H
#define DRAVIK_SHOW_ERROR_TEXT_H

#include <string>

namespace dravik::show {

// The reason for the last failed platform call (GetLastError), in words.
std::string LastErrorText();

}  // namespace dravik::show

#endif
