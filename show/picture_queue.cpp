/*
 * Turns a failed preparation back into an exception for the taker, and bounds the worker count by
 * the usable processors.
 */
#include "picture_queue.h"

#include "processors.h"

namespace dravik::show {

void ThrowPreparationError(const std::string& error, bool outOfMemory) {
  if (outOfMemory) throw PictureMemoryError(error.empty() ? "not enough memory to read the picture" : error);
  throw PictureError(error);
}

unsigned PictureWorkers() {
  return static_cast<unsigned>(std::clamp(UsableProcessors(), 1, 4));
}

}  // namespace dravik::show
