// dravik: still pictures in, a YUV4MPEG2 stream out.
#include <cstdio>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cancel.h"
#include "dry_run.h"
#include "folders.h"
#include "message_text.h"
#include "options.h"
#include "progress.h"
#include "show/encode/encoder.h"
#include "show/output.h"
#include "show/picture/file_bytes.h"
#include "show/show.h"
#include "show/storyboard.h"
#ifdef _WIN32
#  include <windows.h>
// After windows.h, whose types it uses.
#  include <shellapi.h>

#  include "show/wide_text.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
#  define DRAVIK_CLI_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define DRAVIK_CLI_ASAN 1
#  endif
#endif
#ifdef DRAVIK_CLI_ASAN
// Sanitizer builds: the x265 encoder (H.265 videos, HEIC pictures) keeps
// buffers it never frees; that is not ours to mend.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libx265.so\n";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

void Say(const std::string& text) {
  std::fprintf(stderr, "dravik: %s\n", cli::TerminalSafe(text).c_str());
}

std::string ReadListFile(const std::string& path) {
  const std::vector<unsigned char> bytes = dravik::show::ReadAnyFileBytes(path);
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
    // A second pass over the same pictures warns of them once.
    const auto earlier = earlierPass_.find(text);
    if (earlier != earlierPass_.end()) {
      earlierPass_.erase(earlier);
      return;
    }
    said_.insert(text);
    progress_.Finish();
    Say("warning: " + text);
  }
  void Finish() { progress_.Finish(); }
  // The next pass goes over the same pictures: the warnings said so far are
  // not said again, as many times as they were said.
  void StartAnotherPass() {
    earlierPass_ = std::move(said_);
    said_.clear();
  }

 private:
  cli::Progress progress_;
  std::multiset<std::string> said_;
  std::multiset<std::string> earlierPass_;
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
  // Refused before any progress is drawn or any sheet is made.
  const bool streamed = options.storyboard.empty() || options.outputGiven;
  if (streamed && options.spec.output == "-" && dravik::show::StandardOutputIsTerminal()) {
    Say("standard output is a terminal: give -o FILE or send the stream to a pipe");
    return kExitUsage;
  }
  cli::CancelSignal cancel;
  TerminalObserver observer(options.quiet);
  // A video that cannot be written is refused before the storyboard too.
  if (dravik::show::Encodes(options.spec)) {
    if (auto refusal = dravik::show::EncoderRefusal(options.spec)) {
      Say(*refusal);
      return dravik::show::EncoderLacksMemory() ? kExitFailure : kExitUsage;
    }
  }
  if (!options.storyboard.empty()) {
    // A stream that would be refused is refused before the sheet is made.
    if (options.outputGiven) {
      if (auto refusal = dravik::show::OutputRefusal(options.spec)) {
        Say(*refusal);
        return kExitUsage;
      }
    }
    const dravik::show::ShowResult sheet = dravik::show::WriteStoryboard(
        options.spec, {options.storyboard, options.storyboardWidth, options.storyboardTransitions},
        cancel.Event(), observer);
    if (sheet.status != dravik::show::ShowStatus::kFinished || !options.outputGiven) {
      if (!sheet.message.empty()) Say(sheet.message);
      return ExitStatus(sheet.status);
    }
    observer.StartAnotherPass();
  }
  const dravik::show::ShowResult result = dravik::show::RunShow(options.spec, cancel.Event(), observer);
  observer.Finish();
  if (!result.message.empty()) Say(result.message);
  return ExitStatus(result.status);
}

// The arguments after the program's name, in UTF-8: on Windows from the
// UTF-16 command line, so that any file name can be given.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(dravik::show::Utf8FromWide(wide[i]));
  LocalFree(wide);
  // Messages name files in UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  cli::Options options;
  try {
    options = cli::ParseOptions(Arguments(argc, argv), ReadListFile);
    if (!options.showHelp && !options.showVersion) cli::ExpandPictures(options);
  } catch (const cli::UsageError& error) {
    Say(error.what());
    return kExitUsage;
  } catch (const cli::FolderError& error) {
    Say(error.what());
    return kExitFailure;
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
    if (options.dryRun) {
      const dravik::show::ShowPlan plan = dravik::show::PlanShow(options.spec);
      std::fputs(cli::PlanText(options, plan).c_str(), stdout);
      std::fflush(stdout);
      return cli::PlanStatus(options, plan);
    }
    return RunShow(options);
  } catch (const std::bad_alloc&) {
    Say("not enough memory");
    return kExitFailure;
  } catch (const std::exception& error) {
    Say(error.what());
    return kExitFailure;
  }
}
