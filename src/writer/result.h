// What a writer call did, where it happened: the cause and the copies
// written, kept for DravikLastResult and told as the call's 1 or 0.
#ifndef DRAVIK_WRITER_RESULT_H
#define DRAVIK_WRITER_RESULT_H

#include "Dravik.h"

namespace dravik::writer {

struct Outcome {
  DravikCause cause = kDravikCauseDone;
  int copies = 0;
  DWORD systemError = ERROR_SUCCESS;
};

inline Outcome Done(int copies = 0) {
  return Outcome{kDravikCauseDone, copies, ERROR_SUCCESS};
}

inline Outcome Failed(DravikCause cause, int copies = 0) {
  return Outcome{cause, copies, ERROR_SUCCESS};
}

// A system call that failed, told by its last error (left as it is).
Outcome SystemFailure(int copies);

// Keeps `outcome` as the last result of this thread, for `writer`, and
// returns the call's result: 1 when done or cancelled, else 0.
int Report(const CDravik& writer, const Outcome& outcome);

}  // namespace dravik::writer

#endif
