/*
 * Hooks the writer's debug output while the object lives and sets a flag on its cancel message; on
 * Windows nothing is hooked.
 */
#include "cancel_notice.h"

#include <cstring>

#include "Dravik.h"

namespace dravik::show {

#ifdef _WIN32
CancelNotice::CancelNotice() = default;
CancelNotice::~CancelNotice() = default;
#else
namespace {

// Compared whole, so any difference from the writer's wording leaves Seen() false.
constexpr char kCancelMessage[] = "In CDravik::AppendFrame: User cancelled the operation.";

}  // namespace

CancelNotice::CancelNotice() {
  DravikSetDebugSink(OnDebugText, this);
}
CancelNotice::~CancelNotice() {
  // The sink holds a raw pointer to this object, so it must not outlive it.
  DravikSetDebugSink(nullptr, nullptr);
}

void CancelNotice::OnDebugText(const char* text, void* context) {
  if (std::strcmp(text, kCancelMessage) == 0) static_cast<CancelNotice*>(context)->seen_ = true;
}
#endif

}  // namespace dravik::show
