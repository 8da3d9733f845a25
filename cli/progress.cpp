/*
 * Draws one progress line on standard error and redraws it in place. Progress decides at
 * construction whether it shows anything; Update then limits the redraw rate, has ProgressLine
 * build the text and writes it after a carriage return. Update and Finish share drawn_, so Finish
 * ends a line only when one is on screen, and the next Update draws at once.
 */
#include "progress.h"

#include <algorithm>
#ifdef _WIN32
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace cli {
namespace {

constexpr int kBarWidth = 20;

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

std::string ClockText(int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string ProgressLine(const ProgressState& state, double secondsElapsed) {
  // A total of 0 counts as done. The cap at 1.0 keeps the count of '-' below from going negative
  // when more frames were written than the total says.
  const double done = state.framesTotal > 0
                          ? std::min(1.0, static_cast<double>(state.framesWritten) / state.framesTotal)
                          : 1.0;
  const int filled = static_cast<int>(done * kBarWidth);
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
  char text[160];
  std::snprintf(text, sizeof text, " %d/%d pictures  %lld/%lld frames", state.picture, state.pictures,
                static_cast<long long>(state.framesWritten), static_cast<long long>(state.framesTotal));
  line += text;
  if (secondsElapsed >= 0.5 && state.framesWritten > 0) {
    const double fps = state.framesWritten / secondsElapsed;
    // Adding 0.5 rounds to the nearest second: 875 frames left at 512 fps take 1.71 seconds, shown
    // as 0:02.
    const int64_t left = static_cast<int64_t>((state.framesTotal - state.framesWritten) / fps + 0.5);
    std::snprintf(text, sizeof text, "  %.0f fps  %s left", fps, ClockText(left).c_str());
    line += text;
  }
  return line;
}

Progress::Progress(bool enabled) : shown_(enabled && StderrIsTerminal()) {}

void Progress::Update(const ProgressState& state, bool force) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string line = ProgressLine(state, elapsed);
  // Measured before padding, so the next redraw compares text lengths without the added spaces.
  const size_t length = line.size();
  // Blank out what is left of a longer earlier line.
  if (length < drawnLength_) line.append(drawnLength_ - length, ' ');
  drawnLength_ = length;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
}

void Progress::Finish() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace cli
