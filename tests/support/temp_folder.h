// A new, empty temporary folder whose name no other process can be given:
// mkdtemp on POSIX; on Windows a name of the process id and a counter,
// created only if it did not exist.
#ifndef DRAVIK_TESTS_SUPPORT_TEMP_FOLDER_H
#define DRAVIK_TESTS_SUPPORT_TEMP_FOLDER_H

#include <filesystem>
#include <string>

namespace dravik::test {

// A folder named prefix and a unique suffix under the system's temporary
// folder; throws std::runtime_error when none can be made.
std::filesystem::path NewTempFolder(const std::string& prefix);

}  // namespace dravik::test

#endif
