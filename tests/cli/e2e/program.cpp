// The parts of running the program that are the same on every system.
#include "program.h"

#include <filesystem>

#include "support/test_pictures.h"

namespace e2e {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

Finished RunProgram(const std::vector<std::string>& args, const StdoutTo& out) {
  Running running(args, out);
  if (out.kind == StdoutTo::kPipe) {
    // Drain the stream so the program never waits on a full pipe.
    while (!running.ReadStdout(1 << 20).empty()) {
    }
  }
  return running.Wait();
}

std::string TempPath(const std::string& name) {
  return testpic::TempFolder() + kSeparator + name;
}

std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> bytes = testpic::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> StagedBeside(const std::string& path) {
  const std::filesystem::path file = std::filesystem::u8path(path);
  const std::string prefix = "." + file.filename().u8string() + ".";
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
    const std::string name = entry.path().filename().u8string();
    if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size() + 5 &&
        name.compare(name.size() - 5, 5, ".part") == 0) {
      found.push_back(entry.path().u8string());
    }
  }
  return found;
}

}  // namespace e2e
