// The parts of running the program that are the same on every system.
#include "program.h"

#include "support/test_pictures.h"

namespace e2e {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

Finished run(const std::vector<std::string>& args, const StdoutTo& out) {
  Running running(args, out);
  if (out.kind == StdoutTo::Pipe) {
    // Drain the stream so the program never waits on a full pipe.
    while (!running.read_stdout(1 << 20).empty()) {
    }
  }
  return running.wait();
}

std::string temp_path(const std::string& name) {
  return testpic::temp_dir() + kSeparator + name;
}

std::string read_text(const std::string& path) {
  const std::vector<unsigned char> bytes = testpic::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace e2e
