// The command line, parsed and checked before any output is created.
#ifndef DRAVIK_CLI_OPTIONS_H
#define DRAVIK_CLI_OPTIONS_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "durations.h"
#include "fit.h"
#include "picture_entry.h"

namespace cli {

// The writer opening the options select.
enum class Opening {
  kPal,
  kNtsc,
  kRate
};
enum class Scan {
  kProgressive,
  kTopFieldFirst,
  kBottomFieldFirst
};

struct Options {
  bool showHelp = false;
  bool showVersion = false;
  std::string output = "-";  // "-": standard output
  Opening opening = Opening::kNtsc;
  double fps = 30000.0 / 1001.0;  // for Opening::Rate
  FrameRate rate{30000, 1001};    // exactly what the stream header says
  Scan scan = Scan::kProgressive;
  Size requestedSize{720, 480};
  Size frame{720, 480};  // the writer's frame: width rounded up to a multiple of 4
  int64_t defaultDurationMicros = 5 * kMicrosPerSecond;
  std::vector<PictureEntry> pictures;
  FitMode fit = FitMode::kLetterbox;
  unsigned background = 0;  // 0x00BBGGRR
  double pixelAspect = 1.0;
  bool raw = false;
  bool quiet = false;
  bool keepGoing = false;
};

// A command line that cannot be used; the message says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns the text of a --list file, or throws std::runtime_error.
using ListReader = std::function<std::string(const std::string& path)>;

// args excludes the program name. Throws UsageError.
Options ParseOptions(const std::vector<std::string>& args, const ListReader& readList);

std::string UsageText();

}  // namespace cli

#endif
