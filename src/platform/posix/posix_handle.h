// The objects behind the Linux HANDLEs, and the table that keeps them.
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
  kNone = 0,
  kFile = KindTag("FILE"),
  kEvent = KindTag("EVNT"),
  kFind = KindTag("FIND"),
};
static_assert(static_cast<uint32_t>(HandleKind::kFile) == 0x454c4946u, "FILE in memory order");

// One slot's object. Its plain fields are set before the handle is handed
// out and stay as they are while it is open.
struct PosixHandle {
  HandleKind kind = HandleKind::kNone;
  int fd = -1;
  // Pipes, sockets and devices can raise SIGPIPE; regular files cannot.
  bool mayRaiseSigpipe = false;
  bool manualReset = false;
  // Every byte write() took through this handle.
  std::atomic<uint64_t> bytesWritten{0};
  // Event state used as a futex word: 1 signalled, 0 not.
  std::atomic<int> signalled{0};
};

// What a new handle starts with.
struct HandleSettings {
  HandleKind kind = HandleKind::kNone;
  int fd = -1;
  bool manualReset = false;
  bool signalled = false;
};

// A HANDLE is a slot number with the slot's generation, never a pointer:
// a closed, never-opened or reused handle is told by its value alone, and
// slots are never freed. A use holds the object open: a CloseHandle during
// it takes effect (closes the descriptor, frees the slot) when the last use
// ends. Making a use and ending it take no lock, so SetEvent stays safe in
// a signal handler.
class HandleUse {
 public:
  // Fails (ERROR_INVALID_HANDLE set) unless `handle` is open and of `kind`.
  HandleUse(HANDLE handle, HandleKind kind);
  ~HandleUse();
  HandleUse(const HandleUse&) = delete;
  HandleUse& operator=(const HandleUse&) = delete;

  explicit operator bool() const { return object_ != nullptr; }
  PosixHandle* operator->() const { return object_; }
  PosixHandle* Get() const { return object_; }

 private:
  unsigned slot_ = 0;
  PosixHandle* object_ = nullptr;
};

// A new handle, or null with ERROR_NOT_ENOUGH_MEMORY (no memory for the
// table) or ERROR_TOO_MANY_OPEN_FILES (every slot taken).
HANDLE NewHandle(const HandleSettings& settings);

// A file handle for `fd`, or null (error set) with fd left open.
HANDLE NewFileHandle(int fd);

// Closes an open handle of one of the two kinds (the second may be kNone).
// FALSE with ERROR_INVALID_HANDLE for any other; FALSE with the descriptor's
// error when close() fails.
BOOL CloseOpenHandle(HANDLE handle, HandleKind kind, HandleKind otherKind);

// Win32 code for an errno value of a failed call.
DWORD Win32ErrorFromErrno(int error);

}  // namespace dravik::platform

#endif
