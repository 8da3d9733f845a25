#include "cancel.h"

#include <csignal>
#include <stdexcept>

namespace cli {
namespace {

HANDLE gEvent = nullptr;

// SetEvent is safe in a signal handler. The handler is reset by the first
// signal, so a second Ctrl-C ends a program stuck on a stalled reader.
void OnSignal(int) {
  SetEvent(gEvent);
}

void Route(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART | SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

CancelSignal::CancelSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) throw std::runtime_error("cannot create the cancel event");
  gEvent = event_;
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
