// The command line, parsed and checked before any output is created.
#ifndef DRAVIK_CLI_OPTIONS_H
#define DRAVIK_CLI_OPTIONS_H

#include <cstdint>
#include <functional>
#include <optional>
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

// How a folder's pictures are ordered.
enum class FolderOrder {
  kName,  // natural order: img2 before img10
  kDate,  // the Exif date taken, else the file's time
  kNone   // as the system lists them
};

struct Options {
  bool showHelp = false;
  bool showVersion = false;
  bool quiet = false;            // no progress line
  Size requestedSize{720, 480};  // as given; spec.frame is the writer's frame
  ShowSpec spec;
  bool outputGiven = false;  // -o: with a storyboard, the stream is written too
  std::string storyboard;    // --storyboard FILE, or none
  int storyboardWidth = 160;
  bool storyboardTransitions = false;  // a thumbnail for each change instead
  TextOptions titles;                  // --title, --end-title
  bool dryRun = false;                 // the plan, nothing written
  bool recursive = false;              // folders with their subfolders
  FolderOrder order = FolderOrder::kName;
  std::optional<uint64_t> shuffleSeed;  // the whole show in an order from this seed
  int loop = 1;                         // the show this many times in all
  // The finished video's options given, for the check that the output is one.
  std::vector<std::string> encoderOptions;
};

// A command line that cannot be used; the message says why.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns the text of a --list file, or throws std::runtime_error.
using ListReader = std::function<std::string(const std::string& path)>;

// args excludes the program name. Throws UsageError.
Options ParseOptions(const std::vector<std::string>& args, const ListReader& readList);

// Show-wide settings without pictures, for the C door's show: each KEY=VALUE
// of `settings` (a list line's words, quotes as there) means the option
// --KEY VALUE, and a KEY alone the option --KEY that takes no value. The
// options of the program itself (help, output, quiet, storyboard, dry run) are
// refused. Pictures are added to spec.pictures afterwards, then the show
// is finished with CompleteShow. Throws UsageError.
Options ParseShowSettings(const std::string& settings, const ListReader& readList);

// The show with the title cards that the settings ask for, once its output
// is known; throws UsageError when it has no picture, or a finished video's
// options without a video to write.
ShowSpec CompleteShow(const Options& options);

std::string UsageText();

}  // namespace cli

#endif
