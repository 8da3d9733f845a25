#include "cancel.h"

#include <csignal>
#include <stdexcept>

namespace cli {
namespace {

HANDLE g_event = nullptr;

// SetEvent is safe in a signal handler. The handler is reset by the first
// signal, so a second Ctrl-C ends a program stuck on a stalled reader.
void on_signal(int) {
  SetEvent(g_event);
}

void route(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART | SA_RESETHAND;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

CancelSignal::CancelSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) throw std::runtime_error("cannot create the cancel event");
  g_event = event_;
  route(SIGINT, on_signal);
  route(SIGTERM, on_signal);
}

CancelSignal::~CancelSignal() {
  route(SIGINT, SIG_DFL);
  route(SIGTERM, SIG_DFL);
  g_event = nullptr;
  CloseHandle(event_);
}

bool CancelSignal::requested() const {
  return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}

}  // namespace cli
