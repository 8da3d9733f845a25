/*
 * Watches the library's debug text for a user's cancel: while a CancelNotice lives, a text exactly
 * equal to the message sets seen_. On Windows no sink is installed.
 */
#include "cancel_notice.h"

#include <cstring>

#include "Dravik.h"

namespace cli {

#ifdef _WIN32
CancelNotice::CancelNotice() = default;
CancelNotice::~CancelNotice() = default;
#else
namespace {

constexpr char kCancelMessage[] = "In CDravik::AppendFrame: User cancelled the operation.";

}  // namespace

CancelNotice::CancelNotice() {
  DravikSetDebugSink(on_debug_text, this);
}
CancelNotice::~CancelNotice() {
  // Removed so that no later text reaches a destroyed object.
  DravikSetDebugSink(nullptr, nullptr);
}

void CancelNotice::on_debug_text(const char* text, void* context) {
  if (std::strcmp(text, kCancelMessage) == 0) static_cast<CancelNotice*>(context)->seen_ = true;
}
#endif

}  // namespace cli
