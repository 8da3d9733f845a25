// The objects behind the Linux HANDLEs.
#ifndef DRAVIK_PLATFORM_POSIX_HANDLE_H
#define DRAVIK_PLATFORM_POSIX_HANDLE_H

#include <atomic>
#include <cstdint>

#include "Dravik.h"

namespace dravik::platform {

// Four letters, first letter in the lowest byte, so that a memory dump shows
// an object's kind as text ("FILE", "EVNT", "FIND").
constexpr uint32_t KindTag(const char (&letters)[5]) {
  return uint32_t{static_cast<unsigned char>(letters[0])} |
         uint32_t{static_cast<unsigned char>(letters[1])} << 8 |
         uint32_t{static_cast<unsigned char>(letters[2])} << 16 |
         uint32_t{static_cast<unsigned char>(letters[3])} << 24;
}

enum class HandleKind : uint32_t {
  kFile = KindTag("FILE"),
  kEvent = KindTag("EVNT"),
  kFind = KindTag("FIND"),
};
static_assert(static_cast<uint32_t>(HandleKind::kFile) == 0x454c4946u, "FILE in memory order");

struct PosixHandle {
  HandleKind kind;
  int fd = -1;
  // Pipes, sockets and devices can raise SIGPIPE; regular files cannot.
  bool mayRaiseSigpipe = false;
  // Every byte write() took through this handle.
  std::atomic<uint64_t> bytesWritten{0};
  // Event state used as a futex word: 1 signalled, 0 not.
  std::atomic<int> signalled{0};
  bool manualReset = false;

  explicit PosixHandle(HandleKind k) : kind(k) {}
};

// The object behind `handle` when it is of `kind`, else null with ERROR_INVALID_HANDLE set.
PosixHandle* HandleOf(HANDLE handle, HandleKind kind);

// A file handle for `fd`, or null (ERROR_NOT_ENOUGH_MEMORY) with fd left open.
PosixHandle* NewFileHandle(int fd);

// Win32 code for an errno value of a failed call.
DWORD Win32ErrorFromErrno(int error);

}  // namespace dravik::platform

#endif
