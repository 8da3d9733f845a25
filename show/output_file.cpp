/*
 * Hands a temporary file from one StagedFile to another, clearing pending_ in the source so that
 * its destructor leaves the file alone.
 */
#include "output_file.h"

#include <utility>

namespace dravik::show {

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      final_(std::move(other.final_)),
      path_(std::move(other.path_)),
      replaces_(other.replaces_),
      pending_(std::exchange(other.pending_, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    // The file still pending here goes first: once path_ is overwritten, nothing here could remove
    // it.
    Discard();
    target_ = std::move(other.target_);
    final_ = std::move(other.final_);
    path_ = std::move(other.path_);
    replaces_ = other.replaces_;
    pending_ = std::exchange(other.pending_, false);
  }
  return *this;
}

StagedFile::~StagedFile() {
  Discard();
}

std::string StagedFile::UntouchedText() const {
  return target_ + (replaces_ ? " is left as it was" : " was not made");
}

}  // namespace dravik::show
