// A show's plan without writing it: each picture's header (not its
// pixels), the frames, the running time and the stream's size.
#ifndef DRAVIK_SHOW_PLAN_H
#define DRAVIK_SHOW_PLAN_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture_header.h"
#include "show.h"

namespace dravik::show {

struct PlannedPicture {
  std::string path;
  int64_t durationMicros = 0;
  int64_t frames = 0;
  std::optional<PictureHeader> header;  // none: it cannot be read, error says why
  std::string error;
};

struct ShowPlan {
  std::vector<PlannedPicture> pictures;
  int unreadable = 0;
  // The frames the stream would hold (with keepGoing, a picture that cannot
  // be read keeps its time on the background).
  int64_t framesTotal = 0;
  double seconds = 0;        // framesTotal at the show's rate
  uint64_t streamBytes = 0;  // header and frames, exactly as the writer writes them
  bool encoded = false;      // the output is a finished video: streamBytes is what goes into its encoder
  // Pictures that get no frame, pictures that cannot be read, windows in
  // picture pixels that reach outside their picture.
  std::vector<std::string> warnings;
  // Why the show cannot be written at all (too long); empty when it can.
  std::string refusal;
};

// With the show's lengthMicros, the show scaled to it, as RunShow writes it.
ShowPlan PlanShow(const ShowSpec& spec);

}  // namespace dravik::show

#endif
