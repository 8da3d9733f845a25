// The parts of running the program that are the same on every system.
#include "program.h"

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

}  // namespace e2e
