#include "posix_handle.h"

#include <sys/stat.h>
#include <cerrno>
#include <new>

namespace dravik::platform {

PosixHandle* HandleOf(HANDLE handle, HandleKind kind) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* object = static_cast<PosixHandle*>(handle);
  if (object->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

PosixHandle* NewFileHandle(int fd) {
  auto* object = new (std::nothrow) PosixHandle(HandleKind::kFile);
  if (object == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  object->fd = fd;
  struct stat info;
  object->mayRaiseSigpipe = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  return object;
}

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

DRAVIK_API HANDLE DravikHandleFromFd(int fd) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dravik::platform::NewFileHandle(fd);
}

DRAVIK_API BOOL DravikGetBytesWritten(HANDLE file, uint64_t* bytes) {
  dravik::platform::PosixHandle* object =
      dravik::platform::HandleOf(file, dravik::platform::HandleKind::kFile);
  if (object == nullptr) return FALSE;
  if (bytes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytes = object->bytesWritten.load(std::memory_order_relaxed);
  return TRUE;
}

}  // extern "C"
