// dravik: still pictures in, a YUV4MPEG2 stream out.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cancel.h"
#include "options.h"
#include "progress.h"
#include "show/picture/file_bytes.h"
#include "show/show.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

void Say(const std::string& text) {
  std::fprintf(stderr, "dravik: %s\n", text.c_str());
}

std::string ReadListFile(const std::string& path) {
  const std::vector<unsigned char> bytes = dravik::show::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The show's progress on the terminal's line, its warnings below it.
class TerminalObserver : public dravik::show::ShowObserver {
 public:
  explicit TerminalObserver(bool quiet) : progress_(!quiet) {}

  void OnProgress(const dravik::show::ShowProgress& state, bool final) override {
    progress_.Update({state.picture, state.pictures, state.framesWritten, state.framesTotal}, final);
  }
  void OnWarning(const std::string& text) override {
    progress_.Finish();
    Say("warning: " + text);
  }
  void Finish() { progress_.Finish(); }

 private:
  cli::Progress progress_;
};

int ExitStatus(dravik::show::ShowStatus status) {
  switch (status) {
    case dravik::show::ShowStatus::kFinished:
      return kExitOk;
    case dravik::show::ShowStatus::kCancelled:
      return kExitCancelled;
    case dravik::show::ShowStatus::kRefused:
      return kExitUsage;
    case dravik::show::ShowStatus::kFailed:
      break;
  }
  return kExitFailure;
}

int RunShow(const cli::Options& options) {
  cli::CancelSignal cancel;
  TerminalObserver observer(options.quiet);
  const dravik::show::ShowResult result = dravik::show::RunShow(options.spec, cancel.Event(), observer);
  observer.Finish();
  if (!result.message.empty()) Say(result.message);
  return ExitStatus(result.status);
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), ReadListFile);
  } catch (const cli::UsageError& error) {
    Say(error.what());
    return kExitUsage;
  }
  if (options.showHelp) {
    std::fputs(cli::UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.showVersion) {
    std::printf("dravik %s\n", DRAVIK_CLI_VERSION);
    return kExitOk;
  }
  try {
    return RunShow(options);
  } catch (const std::exception& error) {
    Say(error.what());
    return kExitFailure;
  }
}
