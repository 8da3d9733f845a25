// dravik: still pictures in, a YUV4MPEG2 stream out.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "options.h"
#include "picture/file_bytes.h"
#include "show.h"

namespace {

std::string read_list_file(const std::string& path) {
  const std::vector<unsigned char> bytes = cli::read_file_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::parse_options(std::vector<std::string>(argv + 1, argv + argc), read_list_file);
  } catch (const cli::UsageError& error) {
    std::fprintf(stderr, "dravik: %s\n", error.what());
    return cli::kExitUsage;
  }
  if (options.show_help) {
    std::fputs(cli::usage_text().c_str(), stdout);
    return cli::kExitOk;
  }
  if (options.show_version) {
    std::printf("dravik %s\n", DRAVIK_CLI_VERSION);
    return cli::kExitOk;
  }
  try {
    return cli::run_show(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dravik: %s\n", error.what());
    return cli::kExitFailure;
  }
}
