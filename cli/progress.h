// The one-line progress bar on standard error, when that is a terminal.
#ifndef DRAVIK_CLI_PROGRESS_H
#define DRAVIK_CLI_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cli {

struct ProgressState {
  int picture;  // 1-based, the picture being written
  int pictures;
  int64_t framesWritten;
  int64_t framesTotal;
};

// "[#####-----]  3/10 pictures  375/1250 frames  512 fps  0:02 left"; the
// rate and the time left once a moment has passed.
std::string ProgressLine(const ProgressState& state, double secondsElapsed);

class Progress {
 public:
  // Shown only when enabled and standard error is a terminal.
  explicit Progress(bool enabled);

  // Redraws the line, at most ten times a second unless forced.
  void Update(const ProgressState& state, bool force = false);
  // Ends the line so that messages start on a fresh one.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_;
  bool drawn_ = false;
  size_t drawnLength_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDraw_{};
};

}  // namespace cli

#endif
