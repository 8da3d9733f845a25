/*
 * Turns descriptors and events into table slots and controls when they end. NewHandle fills a
 * slot, and HandleUse borrows it for one call. CloseOpenHandle takes a use of its own, retires the
 * slot so that no new use can start, then ends its use. Whichever use ends last runs Finish, so a
 * descriptor is not closed under a running write.
 */
#include "posix_handle.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/slot_table.h"

namespace dravik::platform {
namespace {

SlotTable<PosixHandle> table;

// Closes what the object holds; the errno of a failed close(), else 0.
int Finish(PosixHandle& object) {
  int error = 0;
  // On Linux the descriptor is already gone when close() reports EINTR, so that counts as closed;
  // a retry could hit a number reused by another thread.
  if (object.kind == HandleKind::kFile && close(object.fd) != 0 && errno != EINTR) error = errno;
  object.kind = HandleKind::kNone;
  object.fd = -1;
  return error;
}

// Ends a use; the last use of a closed handle finishes it. The errno of a
// failed close() then, else 0.
int Release(unsigned number) {
  int error = 0;
  // The callback runs only for the last use of a retired slot; otherwise error stays 0.
  table.Release(number, [&](PosixHandle& object) { error = Finish(object); });
  return error;
}

// Takes a use of an open handle of either kind, or returns null.
PosixHandle* Acquire(HANDLE handle, HandleKind kind, HandleKind otherKind, unsigned* number) {
  if (!table.Acquire(reinterpret_cast<uintptr_t>(handle), number)) return nullptr;
  PosixHandle& object = table.At(*number);
  // The kind is read only after the use is taken, since the use keeps the slot from being refilled
  // meanwhile.
  if (object.kind == kind || (otherKind != HandleKind::kNone && object.kind == otherKind)) return &object;
  // A handle of the wrong kind gives its use back; if it was closed in between, this may be the
  // use that finishes it.
  Release(*number);
  return nullptr;
}

}  // namespace

HandleUse::HandleUse(HANDLE handle, HandleKind kind) {
  object_ = Acquire(handle, kind, HandleKind::kNone, &slot_);
  if (object_ == nullptr) SetLastError(ERROR_INVALID_HANDLE);
}

HandleUse::~HandleUse() {
  if (object_ != nullptr) Release(slot_);
}

HANDLE NewHandle(const HandleSettings& settings) {
  SlotShortage shortage = SlotShortage::kNone;
  const uintptr_t value = table.Add(
      [&](PosixHandle& object) {
        // Slots are reused, so every field is set again here. The table makes the object live only
        // after this returns, which is why relaxed stores are enough.
        object.kind = settings.kind;
        object.fd = settings.fd;
        struct stat info;
        // When fstat fails the type is unknown, so the descriptor is treated as one that can raise
        // SIGPIPE; the cost is only some extra signal calls.
        object.mayRaiseSigpipe =
            settings.fd >= 0 && (fstat(settings.fd, &info) != 0 || !S_ISREG(info.st_mode));
        object.manualReset = settings.manualReset;
        object.bytesWritten.store(0, std::memory_order_relaxed);
        object.signalled.store(settings.signalled ? 1 : 0, std::memory_order_relaxed);
      },
      &shortage);
  // The table never gives 0 to a live object, so 0 can stand for failure and becomes the null
  // handle.
  if (value == 0) {
    SetLastError(shortage == SlotShortage::kNoMemory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_TOO_MANY_OPEN_FILES);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(value);
}

HANDLE NewFileHandle(int fd) {
  HandleSettings settings;
  settings.kind = HandleKind::kFile;
  settings.fd = fd;
  return NewHandle(settings);
}

BOOL CloseOpenHandle(HANDLE handle, HandleKind kind, HandleKind otherKind) {
  unsigned number = 0;
  if (Acquire(handle, kind, otherKind, &number) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Two threads may both get a use of the same handle, but Retire returns true to just one of
  // them.
  if (!table.Retire(number)) {
    // Another thread closed it first.
    Release(number);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With other uses still running this returns 0, and the descriptor closes when the last of them
  // ends.
  const int error = Release(number);
  if (error != 0) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

// Several errno values share one code: a full disk, a file over the size limit and a used-up quota
// all become ERROR_DISK_FULL. Unlisted values become ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EIO:
      return ERROR_WRITE_FAULT;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace dravik::platform

extern "C" {

// fstat serves as the test that fd is open. On success the handle owns fd, and DravikCloseHandle
// closes it; on null it stays with the caller.
DRAVIK_API HANDLE DravikHandleFromFd(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dravik::platform::NewFileHandle(fd);
}

// Counts what went through this handle since it was made, not the file's size. Another thread's
// write may raise it right after the read.
DRAVIK_API BOOL DravikGetBytesWritten(HANDLE file, uint64_t* bytes) {
  dravik::platform::HandleUse object(file, dravik::platform::HandleKind::kFile);
  if (!object) return FALSE;
  if (bytes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytes = object->bytesWritten.load(std::memory_order_relaxed);
  return TRUE;
}

}  // extern "C"
