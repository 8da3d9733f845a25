/*
 * Opens, writes, looks up and closes files behind Win32-style calls. Paths go through MapDosPath
 * first, and a descriptor then lives in the handle table, where each call borrows it through a
 * HandleUse for as long as it works. Both write paths loop over short writes, wait out full
 * non-blocking descriptors and keep SIGPIPE from the process. Failures reach the caller through
 * the thread's last error, translated from errno.
 */
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "dos_path.h"
#include "gathered_write.h"
#include "posix_handle.h"

namespace dravik::platform {
namespace {

// Access without GENERIC_READ or GENERIC_WRITE opens read-only. False means an unknown
// disposition, which the caller reports as an invalid parameter.
bool OpenFlags(DWORD access, DWORD disposition, int* flags) {
  bool read = (access & GENERIC_READ) != 0;
  bool write = (access & GENERIC_WRITE) != 0;
  *flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_ALWAYS:
      *flags |= O_CREAT | O_TRUNC;
      return true;
    case CREATE_NEW:
      *flags |= O_CREAT | O_EXCL;
      return true;
    case OPEN_EXISTING:
      return true;
    case OPEN_ALWAYS:
      *flags |= O_CREAT;
      return true;
    case TRUNCATE_EXISTING:
      *flags |= O_TRUNC;
      return true;
    default:
      return false;
  }
}

// Blocks SIGPIPE in this thread while a write may raise it, and takes back a
// SIGPIPE the write raised, so neither the process nor its signal settings see one.
class SigpipeGuard {
 public:
  explicit SigpipeGuard(bool active) : active_(active) {
    if (!active_) return;
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &saved_);
    // A SIGPIPE can wait pending only while blocked: one unblocked before
    // would have been delivered already.
    if (sigismember(&saved_, SIGPIPE) == 1) {
      sigset_t pending;
      sigpending(&pending);
      // A SIGPIPE that was already waiting belongs to someone else, so the destructor must leave
      // it pending.
      wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
  }
  ~SigpipeGuard() {
    if (!active_) return;
    if (raised_ && !wasPending_) {
      // The zero timeout only collects a signal that is already pending and never waits for one.
      const timespec zero{0, 0};
      while (sigtimedwait(&sigpipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    // The old mask comes back last; unblocking before the signal is collected would deliver it.
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  void Raised() { raised_ = true; }

 private:
  bool active_;
  bool wasPending_ = false;
  bool raised_ = false;
  sigset_t sigpipe_;
  sigset_t saved_;
};

// Writes every byte; false with errno set when a write fails.
bool WriteAll(PosixHandle* file, const unsigned char* data, DWORD count, DWORD* done) {
  SigpipeGuard guard(file->mayRaiseSigpipe);
  while (*done < count) {
    ssize_t n = write(file->fd, data + *done, count - *done);
    if (n > 0) {
      *done += static_cast<DWORD>(n);
      // Counted after each write, so bytes that went out before a later failure are included.
      file->bytesWritten.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      continue;
    }
    // A write of no bytes would repeat forever, so it ends as EIO, which becomes
    // ERROR_WRITE_FAULT.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{file->fd, POLLOUT, 0};
      // Waits without a time limit until the descriptor is ready. An error state also ends the
      // poll, and the next write then reports it.
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      return false;
    }
    if (errno == EPIPE) guard.Raised();
    return false;
  }
  return true;
}

}  // namespace

bool WriteGathered(HANDLE handle, const Block* blocks, int count, uint64_t* written) {
  *written = 0;
  HandleUse file(handle, HandleKind::kFile);
  if (!file) return false;
  // The bound lets the list live on the stack, so a write needs no allocation.
  constexpr int kMostBlocks = 8;
  if (blocks == nullptr || count < 0 || count > kMostBlocks) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  iovec parts[kMostBlocks];
  int used = 0;
  for (int i = 0; i < count; ++i) {
    // Empty blocks are dropped before the null check, so null data with count 0 is accepted. If
    // nothing remains, the call succeeds without writing.
    if (blocks[i].count == 0) continue;
    if (blocks[i].data == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    parts[used++] = iovec{const_cast<void*>(blocks[i].data), blocks[i].count};
  }
  SigpipeGuard guard(file->mayRaiseSigpipe);
  iovec* next = parts;
  while (used > 0) {
    ssize_t n = writev(file->fd, next, used);
    if (n > 0) {
      *written += static_cast<uint64_t>(n);
      file->bytesWritten.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
      size_t left = static_cast<size_t>(n);
      // Steps past finished blocks, then trims the one cut short. With blocks of 8 and 100 bytes
      // and n = 20, the first is done, left is 12, and the second goes on 12 bytes further with 88
      // to go.
      while (used > 0 && left >= next->iov_len) {
        left -= next->iov_len;
        ++next;
        --used;
      }
      if (used > 0) {
        next->iov_base = static_cast<unsigned char*>(next->iov_base) + left;
        next->iov_len -= left;
      }
      continue;
    }
    if (n == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{file->fd, POLLOUT, 0};
      // When poll itself fails, control falls through and its errno is the one reported.
      if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (errno == EPIPE) guard.Raised();
    SetLastError(Win32ErrorFromErrno(errno));
    return false;
  }
  return true;
}

}  // namespace dravik::platform

using dravik::platform::HandleKind;
using dravik::platform::HandleUse;
using dravik::platform::Win32ErrorFromErrno;

extern "C" {

// The share mode, security attributes, flags and template handle are ignored.
DRAVIK_API HANDLE DravikCreateFileA(LPCSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition,
                                    DWORD, HANDLE) {
  int flags = 0;
  if (path == nullptr || !dravik::platform::OpenFlags(access, disposition, &flags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string mapped;
  DWORD error = ERROR_SUCCESS;
  if (!dravik::platform::MapDosPath(path, &mapped, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  int fd;
  do {
    // The umask still narrows the 0666 of a newly created file.
    fd = open(mapped.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A missing folder on the way to a file being created.
    SetLastError(errno == ENOENT && (flags & O_CREAT) ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // The handle owns the descriptor only once it exists, so on failure it must be closed here.
  HANDLE file = dravik::platform::NewFileHandle(fd);
  if (file == nullptr) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

DRAVIK_API BOOL DravikWriteFile(HANDLE handle, const void* data, DWORD count, DWORD* written,
                                OVERLAPPED* overlapped) {
  if (written != nullptr) *written = 0;
  HandleUse file(handle, HandleKind::kFile);
  if (!file) return FALSE;
  // Overlapped writes are refused. Null data is fine with a count of 0, which writes nothing and
  // succeeds.
  if (overlapped != nullptr || (data == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  bool ok = dravik::platform::WriteAll(file.Get(), static_cast<const unsigned char*>(data), count, &done);
  // errno is saved at once, before another call can change it.
  int error = errno;
  // Set on failure too, so the caller learns how much went out before the error.
  if (written != nullptr) *written = done;
  if (!ok) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
}

// Takes files and events; a find handle is refused here and goes to DravikFindClose.
DRAVIK_API BOOL DravikCloseHandle(HANDLE handle) {
  return dravik::platform::CloseOpenHandle(handle, HandleKind::kFile, HandleKind::kEvent);
}

// Looks up the name as one literal path with stat. The handle holds no search state, but it fills
// a slot until DravikFindClose gives it back.
DRAVIK_API HANDLE DravikFindFirstFileA(LPCSTR name, WIN32_FIND_DATAA* found) {
  if (name == nullptr || found == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string mapped;
  DWORD error = ERROR_SUCCESS;
  if (!dravik::platform::MapDosPath(name, &mapped, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  if (stat(mapped.c_str(), &info) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  dravik::platform::HandleSettings settings;
  settings.kind = HandleKind::kFind;
  // Made before the result is touched, so on failure the caller's structure is unchanged.
  HANDLE search = dravik::platform::NewHandle(settings);
  if (search == nullptr) return INVALID_HANDLE_VALUE;
  // Zeroing first also ends the name: strncpy below copies at most MAX_PATH - 1 characters and
  // adds no terminator to a longer one.
  std::memset(found, 0, sizeof(*found));
  found->dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  unsigned long long size = static_cast<unsigned long long>(info.st_size);
  // A size of 5368709120 bytes splits into high 1 and low 1073741824.
  found->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  found->nFileSizeLow = static_cast<DWORD>(size);
  std::string::size_type slash = mapped.find_last_of('/');
  std::string base = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  std::strncpy(found->cFileName, base.c_str(), MAX_PATH - 1);
  return search;
}

DRAVIK_API BOOL DravikFindClose(HANDLE handle) {
  return dravik::platform::CloseOpenHandle(handle, HandleKind::kFind, HandleKind::kNone);
}

}  // extern "C"
