#include "options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "list_file.h"

namespace cli {
namespace {

constexpr double kMaxFps = 1000.0;

std::optional<long> parse_positive_integer(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value <= 0) return std::nullopt;
  return value;
}

std::optional<double> parse_positive_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(value > 0)) return std::nullopt;
  return value;
}

// "A:B" or "AxB" (separator given) with two positive integers.
std::optional<std::pair<long, long>> parse_pair(const std::string& text, const std::string& separators) {
  const size_t split = text.find_first_of(separators);
  if (split == std::string::npos) return std::nullopt;
  auto first = parse_positive_integer(text.substr(0, split));
  auto second = parse_positive_integer(text.substr(split + 1));
  if (!first || !second) return std::nullopt;
  return std::make_pair(*first, *second);
}

double parse_fps(const std::string& text) {
  std::optional<double> fps;
  if (text.find('/') != std::string::npos) {
    if (auto ratio = parse_pair(text, "/")) fps = static_cast<double>(ratio->first) / ratio->second;
  } else {
    fps = parse_positive_number(text);
  }
  if (!fps || std::lround(*fps * 1000) < 1 || *fps > kMaxFps) {
    throw UsageError("--fps " + text + ": give frames per second, as 24, 29.97 or 30000/1001, up to 1000");
  }
  return *fps;
}

unsigned parse_background(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  bool valid = hex.size() == 6;
  for (char c : hex) {
    valid = valid && std::isxdigit(static_cast<unsigned char>(c));
  }
  if (!valid) throw UsageError("--background " + text + ": give a colour as #RRGGBB");
  const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
  const unsigned red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  return (blue << 16) | (green << 8) | red;
}

FitMode parse_fit(const std::string& text) {
  if (text == "letterbox") return FitMode::Letterbox;
  if (text == "center" || text == "centre") return FitMode::Center;
  if (text == "stretch") return FitMode::Stretch;
  throw UsageError("--fit " + text + ": give letterbox, center or stretch");
}

Scan parse_scan(const std::string& text) {
  if (text == "tff") return Scan::TopFieldFirst;
  if (text == "bff") return Scan::BottomFieldFirst;
  throw UsageError("--interlaced " + text + ": give tff (top field first) or bff");
}

Size parse_size(const std::string& text) {
  auto size = parse_pair(text, "xX");
  if (!size) throw UsageError("--size " + text + ": give the frame size as WIDTHxHEIGHT, as 720x576");
  return {static_cast<int>(size->first), static_cast<int>(size->second)};
}

// The checks the writer makes when it opens, said in the user's terms.
Size checked_frame(Size requested) {
  const std::string name =
      "--size " + std::to_string(requested.width) + "x" + std::to_string(requested.height);
  if (requested.width % 2 != 0) throw UsageError(name + ": the width must be even");
  if (requested.height % 2 != 0) throw UsageError(name + ": the height must be even");
  const Size frame{(requested.width + 3) / 4 * 4, requested.height};
  if (3 * int64_t{frame.width} * frame.height >= (int64_t{1} << 31)) {
    throw UsageError(name + ": the frame is too large (3 x width x height must stay below 2^31)");
  }
  return frame;
}

struct Parser {
  Parser(const std::vector<std::string>& arguments, const ListReader& list_reader)
      : args(arguments), read_list(list_reader) {}

  const std::vector<std::string>& args;
  const ListReader& read_list;
  size_t next = 0;
  Options options;
  std::optional<std::string> rate_option;  // the option that chose the rate
  std::optional<std::pair<long, long>> display_aspect;
  bool size_given = false;

  std::string value_of(const std::string& name, std::optional<std::string>& inline_value) {
    if (inline_value) return *inline_value;
    if (next >= args.size()) throw UsageError(name + " needs a value");
    return args[next++];
  }

  void choose_rate(const std::string& option, Opening opening, double fps) {
    if (rate_option) throw UsageError(option + " and " + *rate_option + ": choose one frame rate");
    rate_option = option;
    options.opening = opening;
    options.fps = fps;
  }

  void add_list(const std::string& path) {
    std::string text;
    try {
      text = read_list(path);
    } catch (const std::exception& error) {
      throw UsageError("--list " + path + ": " + error.what());
    }
    for (PictureEntry& entry : parse_list(text, path)) options.pictures.push_back(std::move(entry));
  }

  void option(const std::string& name, std::optional<std::string> inline_value) {
    auto flag = [&] {
      if (inline_value) throw UsageError(name + " takes no value");
    };
    if (name == "-h" || name == "--help") {
      flag();
      options.show_help = true;
    } else if (name == "--version") {
      flag();
      options.show_version = true;
    } else if (name == "-o" || name == "--output") {
      options.output = value_of(name, inline_value);
    } else if (name == "--pal") {
      flag();
      choose_rate(name, Opening::Pal, 25.0);
    } else if (name == "--ntsc") {
      flag();
      choose_rate(name, Opening::Ntsc, 30000.0 / 1001.0);
    } else if (name == "--fps") {
      const std::string text = value_of(name, inline_value);
      const double fps = parse_fps(text);
      if (fps == 25.0) {
        choose_rate(name, Opening::Pal, fps);
      } else if (std::fabs(fps - 29.97) < 0.0005) {
        choose_rate(name, Opening::Ntsc, 30000.0 / 1001.0);
      } else {
        choose_rate(name, Opening::Rate, fps);
      }
    } else if (name == "--interlaced") {
      options.scan = parse_scan(value_of(name, inline_value));
    } else if (name == "--size") {
      options.requested_size = parse_size(value_of(name, inline_value));
      size_given = true;
    } else if (name == "-d" || name == "--duration") {
      const std::string text = value_of(name, inline_value);
      auto seconds = parse_seconds(text);
      if (!seconds) throw UsageError(name + " " + text + ": give seconds, as 5 or 2.5");
      options.default_duration_micros = *seconds;
    } else if (name == "--list") {
      add_list(value_of(name, inline_value));
    } else if (name == "--fit") {
      options.fit = parse_fit(value_of(name, inline_value));
    } else if (name == "--background") {
      options.background = parse_background(value_of(name, inline_value));
    } else if (name == "--aspect") {
      const std::string text = value_of(name, inline_value);
      display_aspect = parse_pair(text, ":");
      if (!display_aspect) throw UsageError("--aspect " + text + ": give the display aspect, as 4:3 or 16:9");
    } else if (name == "--raw") {
      flag();
      options.raw = true;
    } else if (name == "-q" || name == "--quiet") {
      flag();
      options.quiet = true;
    } else if (name == "--keep-going") {
      flag();
      options.keep_going = true;
    } else {
      throw UsageError("unknown option " + name + " (see --help)");
    }
  }

  void finish() {
    switch (options.opening) {
      case Opening::Pal:
        options.rate = {25, 1};
        break;
      case Opening::Ntsc:
        options.rate = {30000, 1001};
        break;
      case Opening::Rate:
        options.rate = {std::lround(options.fps * 1000), 1000};
        break;
    }
    if (options.scan != Scan::Progressive && options.opening == Opening::Rate) {
      throw UsageError("--interlaced works at 25 (--pal) or 29.97 (--ntsc) frames per second only");
    }
    if (!size_given) options.requested_size = {720, options.opening == Opening::Pal ? 576 : 480};
    options.frame = checked_frame(options.requested_size);
    if (display_aspect) {
      // A frame pixel's width over its height on the screen.
      options.pixel_aspect = static_cast<double>(display_aspect->first) / display_aspect->second *
                             options.frame.height / options.frame.width;
    }
    if (options.pictures.empty()) throw UsageError("no pictures given (see --help)");
  }

  Options run() {
    bool options_ended = false;
    while (next < args.size()) {
      const std::string& arg = args[next++];
      if (options_ended || arg.size() < 2 || arg[0] != '-') {
        options.pictures.push_back(parse_picture_argument(arg));
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
        const size_t equals = arg.find('=');
        option(arg.substr(0, equals), arg.substr(equals + 1));
      } else {
        option(arg, std::nullopt);
      }
      if (options.show_help || options.show_version) return options;
    }
    finish();
    return options;
  }
};

}  // namespace

Options parse_options(const std::vector<std::string>& args, const ListReader& read_list) {
  return Parser(args, read_list).run();
}

std::string usage_text() {
  return R"(Usage: dravik [OPTIONS] PICTURE[@SECONDS]... > stream.y4m
Turns still pictures (BMP, JPEG, PNG) into a YUV4MPEG2 stream for an encoder.

Output
  -o, --output FILE     write to FILE ('-' or none: standard output, never a terminal)
      --raw             bare I420 frames, no stream header or frame markers
Rate and scan
      --pal             25 frames per second, 720x576 by default
      --ntsc            30000/1001 frames per second, 720x480 by default (the default)
      --fps N           any other rate, as 24, 23.976 or 24000/1001 (29.97 is --ntsc)
      --interlaced tff|bff  interlaced, top or bottom field first (PAL or NTSC rates)
      --size WxH        frame size (even width and height)
Pictures and durations
  -d, --duration S      seconds for every picture without its own (default 5)
      PICTURE@S         seconds for this picture
      --list FILE       pictures from FILE, one a line: PATH [SECONDS]
      --fit MODE        letterbox (default: scaled to fit, shape kept),
                        center (unscaled unless larger than the frame), stretch
      --background #RRGGBB  colour around and behind pictures (default #000000)
      --aspect 4:3|16:9 display aspect of the frame; fitting then allows for
                        non-square pixels (tell the encoder too: mpeg2enc -a 2|3)
Behaviour
      --keep-going      skip a picture that cannot be read, with a warning
  -q, --quiet           no progress line
  -h, --help            this text
      --version         the version

Ctrl-C ends the stream after a whole frame (exit status 130). Exit status 1 on
an unreadable picture or a failed write, 2 on a command line that cannot be used.
)";
}

}  // namespace cli
