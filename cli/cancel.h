// Ctrl-C and SIGTERM set the writer's cancel event, so the stream ends
// after a whole frame.
#ifndef DRAVIK_CLI_CANCEL_H
#define DRAVIK_CLI_CANCEL_H

#include "Dravik.h"

namespace cli {

class CancelSignal {
 public:
  // Creates the event and routes the signals to it. Throws std::runtime_error.
  CancelSignal();
  ~CancelSignal();
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  // The event to give AppendFrame.
  HANDLE Event() const { return event_; }
  bool Requested() const;

 private:
  HANDLE event_;
};

}  // namespace cli

#endif
