// Every C entry point runs its body through one of these: no exception
// leaves the library.
#ifndef DRAVIK_CAPI_GUARD_H
#define DRAVIK_CAPI_GUARD_H

#include <new>

#include "dravik_c.h"

namespace dravik::capi {

// The body's result code, or the code of what it threw.
template <typename Body>
int32_t GuardedCode(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return DRAVIK_ERROR_NO_MEMORY;
  } catch (...) {
    return DRAVIK_ERROR_INTERNAL;
  }
}

// The body's result, or `failure` when it threw.
template <typename Result, typename Body>
Result Guarded(Result failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void GuardedVoid(Body body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace dravik::capi

#endif
