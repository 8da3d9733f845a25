// Words for the Win32 error codes that the writer's platform reports.
#ifndef DRAVIK_CLI_ERROR_TEXT_H
#define DRAVIK_CLI_ERROR_TEXT_H

#include <string>

namespace cli {

// The reason for the last failed platform call (GetLastError), in words.
std::string LastErrorText();

}  // namespace cli

#endif
