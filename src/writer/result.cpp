#include "writer/result.h"

#include <cstdint>

#ifdef _WIN32
#  include <atomic>
#endif

namespace dravik::writer {
namespace {

// The last result of each thread: the writer it belongs to, the cause, the
// copies and the system's code.
enum Value {
  kWriter,
  kCause,
  kCopies,
  kSystemError,
  kValues
};

#ifdef _WIN32
// MinGW's thread_local takes memory from the C heap at a thread's first use;
// TLS slots hold the values without any. The slots are made at first use,
// without a guarded static; TlsGetValue clears the last error, which the
// caller still needs, so it is kept around them.
std::atomic<DWORD> slots[kValues] = {TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES, TLS_OUT_OF_INDEXES,
                                     TLS_OUT_OF_INDEXES};

DWORD Slot(int value) {
  DWORD held = slots[value].load();
  if (held != TLS_OUT_OF_INDEXES) return held;
  const DWORD made = TlsAlloc();
  if (made == TLS_OUT_OF_INDEXES || slots[value].compare_exchange_strong(held, made)) return made;
  TlsFree(made);
  return held;
}

void Store(const uintptr_t (&values)[kValues]) {
  const DWORD error = GetLastError();
  for (int v = 0; v < kValues; ++v) {
    const DWORD slot = Slot(v);
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(values[v]));
  }
  SetLastError(error);
}

void Load(uintptr_t (&values)[kValues]) {
  const DWORD error = GetLastError();
  for (int v = 0; v < kValues; ++v) {
    const DWORD slot = Slot(v);
    values[v] = slot == TLS_OUT_OF_INDEXES ? 0 : reinterpret_cast<uintptr_t>(TlsGetValue(slot));
  }
  SetLastError(error);
}
#else
thread_local uintptr_t last[kValues];

void Store(const uintptr_t (&values)[kValues]) {
  for (int v = 0; v < kValues; ++v) last[v] = values[v];
}

void Load(uintptr_t (&values)[kValues]) {
  for (int v = 0; v < kValues; ++v) values[v] = last[v];
}
#endif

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
  const uintptr_t values[kValues] = {reinterpret_cast<uintptr_t>(&writer),
                                     static_cast<uintptr_t>(outcome.cause),
                                     static_cast<uint32_t>(outcome.copies), outcome.systemError};
  Store(values);
  return outcome.cause == kDravikCauseDone || outcome.cause == kDravikCauseCancelled ? 1 : 0;
}

}  // namespace dravik::writer

extern "C" DRAVIK_API int DravikLastResult(const CDravik* writer, DravikResult* result) {
  using dravik::writer::kValues;
  if (result == nullptr) return 0;
  *result = DravikResult{};
  result->cause = kDravikCauseUnknown;
  uintptr_t values[kValues];
  dravik::writer::Load(values);
  if (writer == nullptr || values[dravik::writer::kWriter] != reinterpret_cast<uintptr_t>(writer)) return 0;
  result->cause = static_cast<int>(values[dravik::writer::kCause]);
  result->copies = static_cast<int>(static_cast<uint32_t>(values[dravik::writer::kCopies]));
  result->systemError = static_cast<unsigned int>(values[dravik::writer::kSystemError]);
  return 1;
}
