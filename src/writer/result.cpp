#include "writer/result.h"

namespace dravik::writer {
namespace {

struct LastResult {
  const CDravik* writer = nullptr;
  DravikResult result{};
};

thread_local LastResult last;

DravikCause CauseOf(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return kDravikCauseClosedPipe;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDravikCauseDiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
      return kDravikCauseNoMemory;
    default:
      return kDravikCauseIo;
  }
}

}  // namespace

Outcome SystemFailure(int copies) {
  const DWORD error = GetLastError();
  return Outcome{CauseOf(error), copies, error};
}

int Report(const CDravik& writer, const Outcome& outcome) {
  last.writer = &writer;
  last.result.cause = outcome.cause;
  last.result.copies = outcome.copies;
  last.result.systemError = outcome.systemError;
  return outcome.cause == kDravikCauseDone || outcome.cause == kDravikCauseCancelled ? 1 : 0;
}

}  // namespace dravik::writer

extern "C" DRAVIK_API int DravikLastResult(const CDravik* writer, DravikResult* result) {
  if (result == nullptr) return 0;
  const dravik::writer::LastResult& last = dravik::writer::last;
  if (writer == nullptr || last.writer != writer) {
    *result = DravikResult{};
    result->cause = kDravikCauseUnknown;
    return 0;
  }
  *result = last.result;
  return 1;
}
