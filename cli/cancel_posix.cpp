#include "cancel.h"

#include <csignal>
#include <stdexcept>

#include "show/output_file.h"

namespace cli {
namespace {

HANDLE gEvent = nullptr;
volatile sig_atomic_t gSignals = 0;

void Route(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// SetEvent is safe in a signal handler. A second Ctrl-C ends a program
// stuck on a stalled reader, removing the temporary files of its outputs
// first; an earlier file of their names stays as it was.
void OnSignal(int signalNumber) {
  if (gSignals++ == 0) {
    SetEvent(gEvent);
    return;
  }
  dravik::show::RemoveStagedFilesNow();
  Route(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

CancelSignal::CancelSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) throw std::runtime_error("cannot create the cancel event");
  gEvent = event_;
  gSignals = 0;
  Route(SIGINT, OnSignal);
  Route(SIGTERM, OnSignal);
}

CancelSignal::~CancelSignal() {
  Route(SIGINT, SIG_DFL);
  Route(SIGTERM, SIG_DFL);
  gEvent = nullptr;
  CloseHandle(event_);
}

bool CancelSignal::Requested() const {
  return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}

}  // namespace cli
