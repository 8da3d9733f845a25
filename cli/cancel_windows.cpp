/*
 * Turns Ctrl-C, Ctrl-Break and closing the console into a set event. The handler gets no context
 * and finds the event through gEvent, so only one CancelSignal may live at a time.
 */
#include "cancel.h"

#include <stdexcept>

namespace cli {
namespace {

HANDLE gEvent = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
  SetEvent(gEvent);
  return TRUE;
}

}  // namespace

CancelSignal::CancelSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) throw std::runtime_error("cannot create the cancel event");
  gEvent = event_;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

CancelSignal::~CancelSignal() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  gEvent = nullptr;
  CloseHandle(event_);
}

bool CancelSignal::Requested() const {
  // A zero timeout only polls, and the manual-reset event stays set afterwards.
  return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}

}  // namespace cli
