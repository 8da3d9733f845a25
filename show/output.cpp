/*
 * Passes commits and failure texts on to the staged file, when there is one.
 */
#include "output.h"

namespace dravik::show {

std::optional<std::string> Output::Commit() {
  if (!staged_) return std::nullopt;
  return staged_->Commit();
}

std::string Output::FailureNote() const {
  return staged_ ? "; " + staged_->UntouchedText() : std::string();
}

}  // namespace dravik::show
