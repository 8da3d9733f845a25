// The command line, parsed and checked before any output is created.
#ifndef DRAVIK_CLI_OPTIONS_H
#define DRAVIK_CLI_OPTIONS_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "caption_options.h"
#include "show/show.h"

namespace cli {

// The engine's words, as the command line uses them.
using dravik::show::FitMode;
using dravik::show::FrameRate;
using dravik::show::kMicrosPerSecond;
using dravik::show::Opening;
using dravik::show::PictureEntry;
using dravik::show::Scan;
using dravik::show::ShowSpec;
using dravik::show::Size;

struct Options {
  bool showHelp = false;
  bool showVersion = false;
  bool quiet = false;            // no progress line
  Size requestedSize{720, 480};  // as given; spec.frame is the writer's frame
  ShowSpec spec;
  bool outputGiven = false;  // -o: with a storyboard, the stream is written too
  std::string storyboard;    // --storyboard FILE, or none
  int storyboardWidth = 160;
  TextOptions titles;  // --title, --end-title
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
