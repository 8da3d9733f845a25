/*
 * Turns command-line arguments, or a text of KEY=VALUE settings, into an Options with its
 * ShowSpec. Both ways run the same Parser: Run walks the arguments, Option stores each value, and
 * Finish settles what depends on several options, such as the frame size and the sample aspect.
 * ParseOptions then calls CompleteShow, which checks the show as a whole and adds the title cards;
 * ParseShowSettings returns without that step. What cannot be used is thrown as UsageError, whose
 * text main prints.
 */
#include "options.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>

#include "dravik_c.h"
#include "list_file.h"
#include "motion_options.h"
#include "show/caption/caption_text.h"
#include "show/encode/encoder.h"
#include "show/storyboard.h"

namespace cli {
namespace {

// Only quoted in ParseFps's message; the rate itself is judged by dravik_stream_format_fill, so
// changing this number alone changes no limit.
constexpr int64_t kMaxFps = 1000;
// The upper limit of both --threads and --encoder-threads.
constexpr long kMaxThreads = 64;
constexpr long kMaxLoops = 10000;

std::optional<long> ParsePositiveInteger(const std::string& text) {
  // Nine digits at most keep the value at 999999999 or below, which fits a 32-bit long and int, so
  // the loop cannot overflow and callers may cast the result to int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Zero is refused, "00" too. Options for which 0 has a meaning compare the text with "0" before
  // they call this.
  if (value <= 0) return std::nullopt;
  return value;
}

// "6000000", "800k", "4.5M": bits per second.
std::optional<int64_t> ParseBitrate(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  char* end = nullptr;
  // strtod stops at the first character that is not part of the number, which leaves end on the
  // suffix: "4.5M" gives 4.5 and the M, then 4500000 bits.
  const double value = std::strtod(text.c_str(), &end);
  double scale = 1;
  if (*end == 'k' || *end == 'K') {
    scale = 1e3;
    ++end;
  } else if (*end == 'm' || *end == 'M') {
    scale = 1e6;
    ++end;
  }
  // Refuses leftover characters, as in "4Mb". Written as !(value > 0) so that a "nan" read by
  // strtod fails too; a lone "k" has the value 0 and fails the same test.
  if (end == text.c_str() || *end != '\0' || !(value > 0)) return std::nullopt;
  const double bits = value * scale;
  // The limits are 10000 and 1000000000 bits per second, suffix applied; an "inf" is caught by the
  // upper one. This also keeps llround within range.
  if (bits < 10e3 || bits > 1e9) return std::nullopt;
  return static_cast<int64_t>(std::llround(bits));
}

// "A:B" or "AxB" (separator given) with two positive integers.
std::optional<std::pair<long, long>> ParsePair(const std::string& text, const std::string& separators) {
  // Splits at the first separator only. In "4:3:2" the second part is "3:2", which is not a
  // number, so the whole text is refused.
  const size_t split = text.find_first_of(separators);
  if (split == std::string::npos) return std::nullopt;
  auto first = ParsePositiveInteger(text.substr(0, split));
  auto second = ParsePositiveInteger(text.substr(split + 1));
  if (!first || !second) return std::nullopt;
  return std::make_pair(*first, *second);
}

// A rate as the library reads it, so that every door means the same by it.
FrameRate ParseFps(const std::string& text) {
  dravik_stream_format format{};
  // The zeros stand where a width and height could go; only the rate fields are read from the
  // filled format.
  if (dravik_stream_format_fill(&format, text.c_str(), 0, 0) != DRAVIK_OK) {
    throw UsageError("--fps " + text + ": give frames per second, as 24, 29.97 or 30000/1001, up to " +
                     std::to_string(kMaxFps));
  }
  return FrameRate{format.rate_numerator, format.rate_denominator};
}

unsigned ParseBackground(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  bool valid = hex.size() == 6;
  for (char c : hex) {
    // The cast matters: isxdigit is undefined for a negative char, which a byte of a UTF-8 name
    // can be.
    valid = valid && std::isxdigit(static_cast<unsigned char>(c));
  }
  if (!valid) throw UsageError("--background " + text + ": give a colour as #RRGGBB");
  const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
  const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  // Packed as 0x00BBGGRR, like ParseColour for the dip: #FF8000 becomes 0x0080FF.
  return (blue << 16) | (green << 8) | red;
}

// Matches the whole word in lower case; center has two spellings for one mode.
FitMode ParseFit(const std::string& text) {
  if (text == "letterbox") return FitMode::kLetterbox;
  if (text == "center" || text == "centre") return FitMode::kCenter;
  if (text == "stretch") return FitMode::kStretch;
  throw UsageError("--fit " + text + ": give letterbox, center or stretch");
}

Scan ParseScan(const std::string& text) {
  if (text == "tff") return Scan::kTopFieldFirst;
  if (text == "bff") return Scan::kBottomFieldFirst;
  throw UsageError("--interlaced " + text + ": give tff (top field first) or bff");
}

Size ParseSize(const std::string& text) {
  // Either case of x separates the sides. Both sides are at least 1 and at most 999999999, so the
  // casts to int lose nothing; evenness and the total size are left to CheckedFrame.
  auto size = ParsePair(text, "xX");
  if (!size) throw UsageError("--size " + text + ": give the frame size as WIDTHxHEIGHT, as 720x576");
  return {static_cast<int>(size->first), static_cast<int>(size->second)};
}

// The checks the writer makes when it opens, said in the user's terms.
Size CheckedFrame(Size requested) {
  const std::string name =
      "--size " + std::to_string(requested.width) + "x" + std::to_string(requested.height);
  // Checked on the size as requested, before the rounding below, which would hide an odd width:
  // 719 would turn into 720.
  if (requested.width % 2 != 0) throw UsageError(name + ": the width must be even");
  if (requested.height % 2 != 0) throw UsageError(name + ": the height must be even");
  // The width is rounded up to a multiple of 4, the height kept: 718x480 becomes 720x480, and 720
  // stays 720. The result goes to spec.frame, while requestedSize keeps what was asked for.
  const Size frame{(requested.width + 3) / 4 * 4, requested.height};
  // Computed in 64 bits, since the product may not fit an int. 30000x30000 gives 2700000000, above
  // 2147483648, and is refused.
  if (3 * int64_t{frame.width} * frame.height >= (int64_t{1} << 31)) {
    throw UsageError(name + ": the frame is too large (3 x width x height must stay below 2^31)");
  }
  return frame;
}

// Holds the state of one run over the arguments. Run may be called once: next and options are not
// reset, and values are stored as they are met, so a later option overwrites an earlier one unless
// its branch appends or, for the rate, refuses.
struct Parser {
  Parser(const std::vector<std::string>& arguments, const ListReader& listReader)
      : args(arguments), readList(listReader) {}

  // References to the caller's objects, which must live as long as the Parser.
  const std::vector<std::string>& args;
  const ListReader& readList;
  // Index of the first argument not yet read. Both Run and ValueOf move it on, so a value taken by
  // an option is not seen again as a picture.
  size_t next = 0;
  Options options;
  std::optional<std::string> rateOption;  // the option that chose the rate
  // Kept until Finish, because the sample aspect needs the final frame size, and --size may come
  // after --aspect.
  std::optional<std::pair<long, long>> displayAspect;
  // Lets Finish tell a size that was asked for from one it has to choose by the rate.
  bool sizeGiven = false;
  // Another name for options.encoderOptions, so the names travel with the result. A copied Parser
  // would still refer to the first one's list.
  std::vector<std::string>& encoderOptions = options.encoderOptions;

  // Seconds for name: more than 0.
  int64_t Seconds(const std::string& name, const std::string& text, bool zeroAllowed) {
    auto seconds = dravik::show::ParseSeconds(text);
    if (!seconds) {
      // SecondsLimit supplies the reason when it has one for this text; an empty answer leaves the
      // general hint.
      const std::string limit = SecondsLimit(text);
      throw UsageError(name + " " + text + ": " + (limit.empty() ? "give seconds, as 5 or 2.5" : limit));
    }
    // --audio-fade passes zeroAllowed, as a fade of 0 seconds is accepted there; --length does
    // not.
    if (*seconds == 0 && !zeroAllowed) throw UsageError(name + " " + text + ": give more than 0 seconds");
    return *seconds;
  }

  std::string ValueOf(const std::string& name, std::optional<std::string>& inlineValue) {
    // A value after '=' wins, even an empty one, and leaves next alone.
    if (inlineValue) return *inlineValue;
    if (next >= args.size()) throw UsageError(name + " needs a value");
    // The following argument is taken whatever it looks like, so "-o -" names standard output and
    // a value may begin with a dash.
    return args[next++];
  }

  void ChooseRate(const std::string& option, Opening opening, FrameRate rate) {
    // The same rate given twice (--pal --pal, --pal --fps 25) is one rate.
    const bool same = options.spec.opening == opening && options.spec.rate.num == rate.num &&
                      options.spec.rate.den == rate.den;
    // With rateOption empty the rate is still the default, which any first choice may replace.
    // After that only the same rate passes: --dvd pal --pal is accepted, --pal --ntsc is refused
    // with both names in the message.
    if (rateOption && !same) throw UsageError(option + " and " + *rateOption + ": choose one frame rate");
    rateOption = option;
    options.spec.opening = opening;
    options.spec.rate = rate;
  }

  // Takes folders as well as files: main calls ExpandPictures after the parse. A DurationError is
  // turned into a UsageError, because main catches only UsageError and FolderError around this
  // step.
  void AddPicture(const std::string& text) {
    try {
      options.spec.pictures.push_back(ParsePictureArgument(text));
    } catch (const DurationError& error) {
      throw UsageError(error.what());
    }
  }

  void AddList(const std::string& path) {
    // The list's own path is recorded in the spec too, apart from the pictures it brings.
    options.spec.listFiles.push_back(path);
    std::string text;
    try {
      // Reading goes through the caller's ListReader, which may throw any standard exception; each
      // is reported under the list's path.
      text = readList(path);
    } catch (const std::exception& error) {
      throw UsageError("--list " + path + ": " + error.what());
    }
    try {
      // The entries are added where --list stands among the arguments, so "a.jpg --list l.txt
      // b.jpg" shows a.jpg, the list's pictures, then b.jpg. ParseList finishes before the first
      // is added, so a bad line adds none.
      for (PictureEntry& entry : ParseList(text, path)) options.spec.pictures.push_back(std::move(entry));
    } catch (const DurationError& error) {
      throw UsageError(std::string("--list ") + error.what());
    } catch (const ListError& error) {
      throw UsageError(std::string("--list ") + error.what());
    }
  }

  // Stores one option, its name complete with dashes. The value is in inlineValue when it was
  // written as --name=value; otherwise a branch that needs one calls ValueOf, which reads the next
  // argument. A branch without a value calls flag() first, so that --quiet=yes is refused rather
  // than ignored.
  void Option(const std::string& name, std::optional<std::string> inlineValue) {
    auto flag = [&] {
      if (inlineValue) throw UsageError(name + " takes no value");
    };
    if (name == "-h" || name == "--help") {
      flag();
      options.showHelp = true;
    } else if (name == "--version") {
      flag();
      options.showVersion = true;
    } else if (name == "-o" || name == "--output") {
      options.spec.output = ValueOf(name, inlineValue);
      // Noted apart from the path, since spec.output alone does not tell whether -o was given.
      // With --storyboard it decides whether the stream is written after the sheet.
      options.outputGiven = true;
    } else if (name == "--storyboard") {
      options.storyboard = ValueOf(name, inlineValue);
    } else if (name == "--storyboard-transitions") {
      flag();
      options.storyboardTransitions = true;
    } else if (name == "--storyboard-width") {
      const std::string text = ValueOf(name, inlineValue);
      const auto width = ParsePositiveInteger(text);
      // The empty result is tested before it is dereferenced; the limits come from the
      // storyboard's header, and the message quotes the same constants.
      if (!width || *width < dravik::show::kMinStoryboardWidth ||
          *width > dravik::show::kMaxStoryboardWidth) {
        throw UsageError("--storyboard-width " + text + ": give " +
                         std::to_string(dravik::show::kMinStoryboardWidth) + " to " +
                         std::to_string(dravik::show::kMaxStoryboardWidth) + " pixels");
      }
      options.storyboardWidth = static_cast<int>(*width);
    } else if (name == "--pal") {
      flag();
      // The Opening goes with the rate: Finish looks at it, not at the numbers, to choose the
      // default height.
      ChooseRate(name, Opening::kPal, {25, 1});
    } else if (name == "--ntsc") {
      flag();
      ChooseRate(name, Opening::kNtsc, {30000, 1001});
    } else if (name == "--fps") {
      const std::string text = ValueOf(name, inlineValue);
      const FrameRate rate = ParseFps(text);
      // 25/1 and 30000/1001 get the same Opening as --pal and --ntsc. So --fps 25 has a default
      // height of 576 and agrees with --pal, while --fps 50 is a plain rate with 480.
      if (rate.num == 25 && rate.den == 1) {
        ChooseRate(name, Opening::kPal, rate);
      } else if (rate.num == 30000 && rate.den == 1001) {
        ChooseRate(name, Opening::kNtsc, rate);
      } else {
        ChooseRate(name, Opening::kRate, rate);
      }
    } else if (name == "--interlaced") {
      options.spec.scan = ParseScan(ValueOf(name, inlineValue));
    } else if (name == "--size") {
      options.requestedSize = ParseSize(ValueOf(name, inlineValue));
      sizeGiven = true;
    } else if (name == "-d" || name == "--duration") {
      const std::string text = ValueOf(name, inlineValue);
      auto seconds = dravik::show::ParseSeconds(text);
      if (!seconds) {
        const std::string limit = SecondsLimit(text);
        throw UsageError(name + " " + text + ": " + (limit.empty() ? "give seconds, as 5 or 2.5" : limit));
      }
      // Zero gets its own wording here, which is why this branch does not go through Seconds.
      if (*seconds == 0) throw UsageError(name + " " + text + ": a picture must last more than 0 seconds");
      // Only the default is set, so -d may stand before or after the pictures it applies to.
      options.spec.defaultDurationMicros = *seconds;
    } else if (name == "--list") {
      AddList(ValueOf(name, inlineValue));
    } else if (name == "--fit") {
      options.spec.fit = ParseFit(ValueOf(name, inlineValue));
    } else if (name == "--background") {
      options.spec.background = ParseBackground(ValueOf(name, inlineValue));
    } else if (name == "--aspect") {
      const std::string text = ValueOf(name, inlineValue);
      // Stored as given, not reduced; the pair is compared by cross-multiplication in Finish.
      displayAspect = ParsePair(text, ":");
      if (!displayAspect) throw UsageError("--aspect " + text + ": give the display aspect, as 4:3 or 16:9");
    } else if (name == "--raw") {
      flag();
      options.spec.raw = true;
    } else if (name == "-q" || name == "--quiet") {
      flag();
      options.quiet = true;
    } else if (name == "--keep-going") {
      flag();
      options.spec.keepGoing = true;
    } else if (name == "--faces") {
      const std::string text = ValueOf(name, inlineValue);
      if (text != "on" && text != "off") throw UsageError("--faces " + text + ": give on or off");
      options.spec.faces = text == "on";
    } else if (name == "--invert") {
      flag();
      // On the command line invert is a flag, on a list line it is invert=yes. This branch must
      // stay above the IsMotionSetting one, which also knows "invert" and would demand a value.
      options.spec.motion.invert = true;
    } else if (name == "--seed") {
      const std::string text = ValueOf(name, inlineValue);
      const auto seed = text == "0" ? std::optional<long>(0) : ParsePositiveInteger(text);
      if (!seed) throw UsageError("--seed " + text + ": give a whole number from 0 to 999999999");
      // At most nine digits were accepted, so the number fits 32 bits.
      options.spec.seed = static_cast<uint32_t>(*seed);
    } else if (IsTextOption(name)) {
      const std::string value = ValueOf(name, inlineValue);
      // The default caption settings go to the spec, the titles to options.titles, from which
      // CompleteShow makes the cards.
      const std::string wrong = ApplyTextOption(name, value, options.spec.captions, options.titles);
      if (!wrong.empty()) throw UsageError(name + " " + value + ": " + wrong);
    } else if (name.size() > 2 && IsMotionSetting(name.substr(2))) {
      const std::string value = ValueOf(name, inlineValue);
      // The name without its dashes is the key, as on a list line. Here the value goes to
      // spec.motion, the settings of the whole show.
      const std::string wrong = ApplyMotionSetting(name.substr(2), value, options.spec.motion);
      if (!wrong.empty()) throw UsageError(name + " " + value + ": " + wrong);
    } else if (name == "--codec") {
      const std::string text = ValueOf(name, inlineValue);
      const auto codec = dravik::show::ParseVideoCodec(text);
      if (!codec) throw UsageError("--codec " + text + ": give h264, h265, vp9, av1 or mpeg2");
      options.spec.encode.codec = *codec;
      // Each encoder option leaves its name, so that CompleteShow can name the first one when the
      // output turns out not to be a video. That cannot be judged here, since -o may still follow.
      encoderOptions.push_back(name);
    } else if (name == "--quality") {
      const std::string text = ValueOf(name, inlineValue);
      const auto quality = text == "0" ? std::optional<long>(0) : ParsePositiveInteger(text);
      // 63 is the widest of the ranges the help gives (vp9 and av1). The narrower ones, 51 for
      // h264 and h265, are not checked here: the codec may be named later or follow from the
      // output's name.
      if (!quality || *quality > 63) throw UsageError("--quality " + text + ": give a whole number, as 23");
      options.spec.encode.quality = static_cast<int>(*quality);
      encoderOptions.push_back(name);
    } else if (name == "--bitrate") {
      const std::string text = ValueOf(name, inlineValue);
      const auto bits = ParseBitrate(text);
      if (!bits)
        throw UsageError("--bitrate " + text + ": give bits per second, as 4M or 800k (10k to 1000M)");
      options.spec.encode.bitrate = *bits;
      encoderOptions.push_back(name);
    } else if (name == "--preset") {
      // Taken as text without a check, because what is valid depends on the codec.
      options.spec.encode.preset = ValueOf(name, inlineValue);
      encoderOptions.push_back(name);
    } else if (name == "--audio") {
      // Appends, so repeated --audio options keep their order.
      options.spec.encode.audio.push_back(ValueOf(name, inlineValue));
      encoderOptions.push_back(name);
    } else if (name == "--audio-fade") {
      options.spec.encode.audioFadeMicros = Seconds(name, ValueOf(name, inlineValue), true);
      encoderOptions.push_back(name);
    } else if (name == "--audio-loop") {
      flag();
      options.spec.encode.audioLoop = true;
      encoderOptions.push_back(name);
    } else if (name == "--encoder-threads") {
      const std::string text = ValueOf(name, inlineValue);
      // "0" is compared as text because ParsePositiveInteger refuses it; anything above
      // kMaxThreads is refused.
      const auto threads = text == "0" ? std::optional<long>(0) : ParsePositiveInteger(text);
      if (!threads || *threads > kMaxThreads) {
        throw UsageError("--encoder-threads " + text + ": give 0 (what the show leaves) to " +
                         std::to_string(kMaxThreads));
      }
      options.spec.encode.threads = static_cast<int>(*threads);
      encoderOptions.push_back(name);
    } else if (name == "--length") {
      // Setting lengthMicros at all is what Finish tests against --fit-to-audio.
      options.spec.lengthMicros = Seconds(name, ValueOf(name, inlineValue), false);
    } else if (name == "--fit-to-audio") {
      flag();
      options.spec.fitToAudio = true;
    } else if (name == "--dvd") {
      const std::string text = ValueOf(name, inlineValue);
      if (text == "pal") {
        options.spec.encode.dvd = dravik::show::DvdStandard::kPal;
        // A DVD fixes the rate through ChooseRate, so --dvd pal --ntsc is refused in either order,
        // and the default frame becomes 720x576. --dvd ntsc gives 720x480.
        ChooseRate(name, Opening::kPal, {25, 1});
      } else if (text == "ntsc") {
        options.spec.encode.dvd = dravik::show::DvdStandard::kNtsc;
        ChooseRate(name, Opening::kNtsc, {30000, 1001});
      } else {
        throw UsageError("--dvd " + text + ": give pal or ntsc");
      }
    } else if (name == "--dry-run") {
      flag();
      options.dryRun = true;
    } else if (name == "--recursive") {
      flag();
      options.recursive = true;
    } else if (name == "--sort") {
      const std::string text = ValueOf(name, inlineValue);
      if (text == "name") {
        // Only records the order; the folders are read later, when main calls ExpandPictures, so
        // --sort may follow the folder it applies to.
        options.order = FolderOrder::kName;
      } else if (text == "date") {
        options.order = FolderOrder::kDate;
      } else if (text == "none") {
        options.order = FolderOrder::kNone;
      } else {
        throw UsageError("--sort " + text + ": give name, date or none");
      }
    } else if (name == "--shuffle") {
      const std::string text = ValueOf(name, inlineValue);
      const bool digits =
          !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
      if (!digits) throw UsageError("--shuffle " + text + ": give a seed, a whole number as 42");
      // Nineteen digits reach at most 9999999999999999999, below 2^64 (about 1.8 x 10^19), so
      // stoull cannot run out of range, and the digit test rules out a sign.
      options.shuffleSeed = std::stoull(text);
    } else if (name == "--loop") {
      const std::string text = ValueOf(name, inlineValue);
      const auto times = ParsePositiveInteger(text);
      if (!times || *times > kMaxLoops) {
        throw UsageError("--loop " + text + ": give how many times to show the pictures, 1 to " +
                         std::to_string(kMaxLoops));
      }
      // Only the count is stored here; the list of pictures is not repeated while parsing.
      options.loop = static_cast<int>(*times);
    } else if (name == "--threads") {
      const std::string text = ValueOf(name, inlineValue);
      const auto threads = text == "0" ? std::optional<long>(0) : ParsePositiveInteger(text);
      if (!threads || *threads > kMaxThreads) {
        throw UsageError("--threads " + text + ": give 0 (the default share) to " +
                         std::to_string(kMaxThreads));
      }
      // Rendering threads, apart from the encoder's; this option needs no video output, so its
      // name does not go to encoderOptions.
      options.spec.renderThreads = static_cast<int>(*threads);
    } else {
      // Also reached by a short option with a value attached, as -ofile: only options that begin
      // with two dashes are split at '='.
      throw UsageError("unknown option " + name + " (see --help)");
    }
  }

  // Runs once, after the last argument, so that the order of the options does not matter. Inside,
  // the order does: the size is chosen first, then checked and rounded, and only then used for the
  // sample aspect.
  void Finish() {
    // Without --size the rate decides: 720x576 for kPal, 720x480 for the default and each other
    // rate.
    if (!sizeGiven) options.requestedSize = {720, options.spec.opening == Opening::kPal ? 576 : 480};
    options.spec.frame = CheckedFrame(options.requestedSize);
    const bool dvd = options.spec.encode.dvd != dravik::show::DvdStandard::kNone;
    if (dvd) {
      // A DVD without --aspect is taken as 4:3, which also makes the sample aspect below be set.
      if (!displayAspect) displayAspect = std::make_pair(4L, 3L);
      // Cross-multiplied so that unreduced pairs count: 32:18 gives 288 on both sides and is 16:9,
      // 8:6 gives 24 and is 4:3.
      const bool wide = displayAspect->first * 9 == displayAspect->second * 16;
      const bool square = displayAspect->first * 3 == displayAspect->second * 4;
      if (!wide && !square) throw UsageError("--aspect: a DVD is 4:3 or 16:9");
    }
    if (options.spec.lengthMicros && options.spec.fitToAudio) {
      // Both would set the show's length.
      throw UsageError("--length and --fit-to-audio: choose one");
    }
    // Tested here and not when the flag is read, as --audio may come after it.
    if (options.spec.fitToAudio && options.spec.encode.audio.empty()) {
      throw UsageError("--fit-to-audio needs music: give --audio FILE");
    }
    if (displayAspect) {
      // Uses the rounded frame, not the requested size: a 718 wide request is reckoned as 720.
      // Without --aspect, and without a DVD, sampleAspect keeps its default.
      options.spec.sampleAspect =
          dravik::show::SampleAspectFor(displayAspect->first, displayAspect->second, options.spec.frame);
    }
    // Only asked when a stream follows the sheet; without -o the stream is not written.
    if (!options.storyboard.empty() && options.outputGiven && options.storyboard == options.spec.output) {
      throw UsageError("the storyboard and the stream need files of their own");
    }
  }

  // Sends each argument to AddPicture or Option, then calls Finish. Pictures and options may be
  // mixed freely.
  Options Run() {
    bool optionsEnded = false;
    while (next < args.size()) {
      // next is moved on before the argument is handled, so that ValueOf finds the one after it.
      const std::string& arg = args[next++];
      // A lone "-" and an empty argument count as pictures. A picture whose name begins with a
      // dash has to come after "--".
      if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
        AddPicture(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
        // The first '=' separates, so the value may hold more of them:
        // --caption-style=size=6,position=top gives the value "size=6,position=top".
        const size_t equals = arg.find('=');
        Option(arg.substr(0, equals), arg.substr(equals + 1));
      } else {
        Option(arg, std::nullopt);
      }
      // Help and version stop the walk at once, so mistakes further on are not reported and Finish
      // does not run: spec.frame is unchecked in this result.
      if (options.showHelp || options.showVersion) return options;
    }
    Finish();
    return options;
  }
};

// Options that belong to the program, not to a show.
bool ProgramOption(const std::string& name) {
  // Long names only: ParseShowSettings puts "--" before a key and refuses keys that start with a
  // dash, so short forms do not get this far. A new option that is no business of the show belongs
  // in this list.
  return name == "--help" || name == "--version" || name == "--output" || name == "--quiet" ||
         name == "--storyboard" || name == "--storyboard-width" || name == "--storyboard-transitions" ||
         name == "--dry-run";
}

}  // namespace

// The full path for the command line. The result holds folders as they were named; main expands
// them afterwards.
Options ParseOptions(const std::vector<std::string>& args, const ListReader& readList) {
  Options options = Parser(args, readList).Run();
  // Returns before CompleteShow, which would refuse "dravik --help" for having no pictures.
  if (options.showHelp || options.showVersion) return options;
  options.spec = CompleteShow(options);
  return options;
}

// Rewrites each word as a long option and runs the same Parser: "size=1280x720 raw" becomes
// --size=1280x720 and --raw. Pictures can come in only through list=FILE, since each argument made
// here starts with "--". CompleteShow is not called, so the checks on output and pictures are
// still open when this returns.
Options ParseShowSettings(const std::string& settings, const ListReader& readList) {
  std::vector<std::string> args;
  for (const ListWord& word : ListWords(settings)) {
    const std::string token = settings.substr(word.begin, word.end - word.begin);
    const size_t equals = token.find('=');
    // Without '=' equals is npos, and substr then yields the whole word as the key.
    const std::string key = token.substr(0, equals);
    if (key.empty() || key[0] == '-') {
      throw UsageError("'" + token + "' is no setting: give KEY=VALUE, as size=1280x720 or crossfade=1");
    }
    // Help and version are refused here as well, so the Parser below always goes on to Finish.
    if (ProgramOption("--" + key)) throw UsageError(key + " is not a setting of the show");
    if (equals == std::string::npos) {
      // A key alone becomes a bare option, which is how flags such as raw or keep-going are
      // written.
      args.push_back("--" + key);
      continue;
    }
    std::string value = token.substr(equals + 1);
    // A quoted value is one word, its escapes as on a list line.
    if (!value.empty() && value[0] == '"') {
      size_t end = 0;
      std::string why;
      // Reads from the opening quote and sets end just past the closing one, or gives no text and
      // says why.
      const auto text = dravik::show::Unquoted(value, 0, end, why);
      if (!text) throw UsageError(token + ": " + why);
      // Without this test, text after the closing quote would be dropped silently.
      if (end != value.size()) throw UsageError(token + ": nothing may follow the closing quote");
      value = *text;
    }
    // Joined into one argument, so spaces in a quoted value survive. Run splits it again at the
    // first '=', which is this one, as the key holds none.
    args.push_back("--" + key + "=" + value);
  }
  // args must outlive the Parser, which only refers to it.
  Parser parser(args, readList);
  Options options = parser.Run();
  return options;
}

// Works on a copy of the spec and leaves options as they were. Separate from the Parser because
// these checks need the final output and pictures.
ShowSpec CompleteShow(const Options& options) {
  ShowSpec spec = options.spec;
  if (!dravik::show::Encodes(spec)) {
    // The first encoder option given is the one the message names: --quality 20 without a video
    // output is refused as --quality.
    if (!options.encoderOptions.empty()) {
      throw UsageError(options.encoderOptions.front() +
                       " is for a finished video: give -o show.mp4 (or .mkv, .webm, "
                       ".mov, .mpg)");
    }
  } else if (spec.raw) {
    // Raw frames have no meaning inside a video container, so the two are refused together.
    throw UsageError("--raw is for a stream, not a finished video");
  }
  // Checked before the title cards are added, so a --title alone does not make a show. A folder
  // counts as a picture at this point.
  if (spec.pictures.empty()) throw UsageError("no pictures given (see --help)");
  // Comes last, on a spec that has passed the checks; the cards go into the returned copy only.
  AddTitleCards(options.titles, spec);
  return spec;
}

// Printed as it stands by main, for --help only; errors merely point to it.
std::string UsageText() {
  // The numbers and defaults below are typed by hand, not taken from the constants, so a changed
  // default, limit or option name must be changed here too. The text starts right after the
  // opening parenthesis, without a blank line, and must not contain a closing parenthesis followed
  // by a double quote, which would end the literal.
  return R"(Usage: dravik [OPTIONS] PICTURE[@SECONDS]|FOLDER... > stream.y4m
Turns still pictures (BMP, JPEG, PNG, WebP, TIFF, HEIC, AVIF) into a YUV4MPEG2 stream
for an encoder.

Output
  -o, --output FILE     write to FILE ('-' or none: standard output, never a terminal);
                        never one of the pictures or lists, nor a name like
                        photo.jpg; written under a temporary name until the
                        show ends, so a failed show leaves an earlier FILE
      --storyboard FILE.png  a proof sheet first: one thumbnail per picture, in
                        order, from the frame the stream holds for it (bars and
                        background as encoded); with -o the stream follows,
                        without -o only the sheet is written
      --storyboard-width N  thumbnail width in pixels (default 160)
      --storyboard-transitions  a thumbnail for each change of picture
                        instead: the middle frame of its transition (on the
                        sheet of pictures a light bar marks each transition)
      --raw             bare I420 frames, no stream header or frame markers
Finished video (-o show.mp4, .mkv, .webm, .mov, .mpg; Linux)
      --codec C         h264, h265, vp9, av1 or mpeg2 (default: H.264 for MP4,
                        MKV and MOV, VP9 for WebM, MPEG-2 for MPG)
      --quality N       constant quality, lower is better (CRF 0-51 for h264
                        and h265, 0-63 for vp9 and av1, quantiser 1-31 for mpeg2)
      --bitrate B       average bits per second instead, as 4M or 800k
      --preset P        the encoder's speed: veryfast, medium... for h264 and
                        h265, -8 to 8 for vp9, 0 to 13 for av1
      --audio FILE      music (MP3, AAC, Vorbis, Opus, FLAC, WAV); repeat it
                        for several files, played one after another
      --audio-fade S    fade the music out over the last S seconds (default 2)
      --audio-loop      play the music again while the show lasts (default:
                        silence after it)
      --length S        scale all durations and transitions to last S seconds
      --fit-to-audio    ... to last as long as the music
      --dvd pal|ntsc    a DVD-ready MPEG-2 program stream with AC-3 sound
      --encoder-threads N  the encoder's threads (0, the default: the
                        processors the rendering leaves)
Rate and scan
      --pal             25 frames per second, 720x576 by default
      --ntsc            30000/1001 frames per second, 720x480 by default (the default)
      --fps N           any other rate, written exactly, as 24, 24000/1001 or
                        23.976 (which means 24000/1001; 29.97 is --ntsc)
      --interlaced tff|bff  interlaced, top or bottom field first; motion and
                        transitions drawn field by field
      --size WxH        frame size (even width and height)
Pictures and durations
  -d, --duration S      seconds for every picture without its own (default 5;
                        more than 0)
      PICTURE@S         seconds for this picture (more than 0)
      --list FILE       pictures from FILE (UTF-8), one a line:
                        PATH [SECONDS] [KEY=VALUE]..., the keys the settings
                        below for that picture alone (crossfade=1 motion=pan
                        transition=clock luma=FILE invert=yes)
      FOLDER            its pictures (by extension: .jpg .jpeg .png .bmp .webp
                        .tif .tiff .heic .heif .avif, any case), in --sort order
      --recursive       folders with their subfolders
      --sort ORDER      a folder's order: name (the default; natural order,
                        img2 before img10), date (Exif date taken, else the
                        file's time) or none (as the system lists them)
      --shuffle SEED    the whole show in an order made from SEED (the same
                        seed gives the same order)
      --loop N          the pictures N times in all
      --fit MODE        letterbox (default: scaled to fit, shape kept),
                        center (unscaled unless larger than the frame), stretch
      --background #RRGGBB  colour around and behind pictures (default #000000)
      --aspect W:H      display aspect of the frame, as 4:3 or 16:9; fitting
                        then allows for non-square pixels, and the header
                        carries the sample aspect (DVD's for DVD frames), so
                        encoders pick it up
Motion and transitions (none by default; seconds never lengthen the show)
      --crossfade S     blend each picture into the next over S seconds,
                        centred on the change (at most the shorter picture)
      --transition T    how each picture changes into the next, over
                        --transition-time (default 1 second): fade (the
                        crossfade), wipe-left, wipe-right, wipe-up, wipe-down,
                        wipe-top-left, wipe-top-right, wipe-bottom-left,
                        wipe-bottom-right, barn-open-vertical,
                        barn-close-vertical, barn-open-horizontal,
                        barn-close-horizontal, circle-open, circle-close,
                        rect-open, rect-close, clock, clock-counter,
                        blinds-horizontal, blinds-vertical, checker, dissolve,
                        dip (through --dip-colour), slide-left, slide-right,
                        slide-up, slide-down, push-left, push-right, push-up,
                        push-down, zoom, luma (--luma FILE), random (a
                        different one at each change, from --seed)
      --transition-time S  seconds of each transition, as for --crossfade
      --softness F      width of a soft edge, a fraction of the frame width
                        (default 0.02; 0: hard edges, still anti-aliased)
      --bands N         slats of the blinds (default 10)
      --luma FILE       a grey PNG or BMP for luma: dark pixels change first
      --invert          luma: light pixels first
      --dip-colour #RRGGBB  the colour a dip passes through (default: the
                        background)
      --seed N          random transitions and dissolves (default 0): the same
                        seed, the same stream
      --fade-in S       fade the show in from the background colour
      --fade-out S      fade the show out to the background colour
                        (a list line's fade-in/fade-out: that picture's own)
      --motion M        pan and zoom: zoom-in, zoom-out, pan, auto (zooms in
                        and out by turns, scrolls panoramas end to end, moves
                        between a portrait's top and its whole height),
                        none (the default)
      --curve C         linear (default), smooth (eases in and out), delayed
                        (holds, moves, holds)
      --start W, --end W  the window shown first and last (default: the whole
                        picture, or the motion's): PERCENT%[@ANCHOR] of the
                        whole picture, fill[@ANCHOR] (the largest window inside
                        it), or WIDTHxHEIGHT+X+Y in picture pixels; ANCHOR is
                        top-left, top, top-right, left, centre, right,
                        bottom-left, bottom, bottom-right or X%,Y%
      --faces on|off    whether auto zooms towards faces and keeps them whole
                        (default: on where the build finds faces, with OpenCV;
                        on asks for it: a build without refuses the show)
      --threads N       rendering threads (0, the default: two thirds of the
                        processors this process may use, 8 at most, the rest
                        converting and reading)
Captions, title cards and subtitles (the Linux build; libass)
      --caption TEXT    a caption on every picture without its own
      --caption-style S  font=FAMILY or a font file, size=PERCENT of the frame
                        height (5), colour=#RRGGBB, outline= and shadow=
                        (percent of the text size), position=bottom (default),
                        top, centre or an anchor as top-left, margin=PERCENT;
                        comma-separated, as size=6,position=top
      --caption-from F  date (EXIF date taken, see --date-format), name (the
                        file name without extension) or description (EXIF or
                        XMP)
      --date-format F   strftime fields for --caption-from date (%Y-%m-%d)
      --title TEXT, --end-title TEXT  a title card on the background colour
                        before the first picture or after the last
      --subtitles FILE  .srt or .ass subtitles timed on the show's clock
                        (list lines: caption="TEXT" caption-style=S, and
                        title "TEXT" [SECONDS] [background=#RRGGBB] lines)
Behaviour
      --dry-run         read every picture's header (not its pixels) and print
                        the plan: pictures, frames, running time, stream size,
                        warnings; nothing is written (exit 1 when a picture
                        cannot be read)
      --keep-going      skip a picture that cannot be read, with a warning;
                        its time shows the background, so the show keeps
                        its length
  -q, --quiet           no progress line
  -h, --help            this text
      --version         the version

Ctrl-C ends the stream after a whole frame (a video: finished up to there; exit status 130). Exit status 1 on
an unreadable picture or a failed write, 2 on a command line that cannot be used.
)";
}

}  // namespace cli
