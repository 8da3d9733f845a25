#include "cancel.h"

#include <stdexcept>

namespace cli {
namespace {

HANDLE g_event = nullptr;

BOOL WINAPI on_console_event(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT) return FALSE;
  SetEvent(g_event);
  return TRUE;
}

}  // namespace

CancelSignal::CancelSignal() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (event_ == nullptr) throw std::runtime_error("cannot create the cancel event");
  g_event = event_;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

CancelSignal::~CancelSignal() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  g_event = nullptr;
  CloseHandle(event_);
}

bool CancelSignal::requested() const {
  return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0;
}

}  // namespace cli
