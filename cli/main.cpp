// dravik: still pictures in, a YUV4MPEG2 stream out.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "options.h"
#include "picture/file_bytes.h"
#include "show.h"

namespace {

std::string ReadListFile(const std::string& path) {
  const std::vector<unsigned char> bytes = cli::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), ReadListFile);
  } catch (const cli::UsageError& error) {
    std::fprintf(stderr, "dravik: %s\n", error.what());
    return cli::kExitUsage;
  }
  if (options.showHelp) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return cli::kExitOk;
  }
  if (options.showVersion) {
    std::printf("dravik %s\n", DRAVIK_CLI_VERSION);
    return cli::kExitOk;
  }
  try {
    return cli::RunShow(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dravik: %s\n", error.what());
    return cli::kExitFailure;
  }
}
