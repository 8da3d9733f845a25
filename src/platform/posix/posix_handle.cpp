#include "posix_handle.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <mutex>
#include <new>

namespace dravik::platform {
namespace {

// A slot's state word: the generation above bit 32, then whether the slot
// is taken, whether its handle is open, and the number of uses.
constexpr uint64_t kTaken = uint64_t{1} << 31;
constexpr uint64_t kOpen = uint64_t{1} << 30;
constexpr uint64_t kUses = kOpen - 1;
static_assert(std::atomic<uint64_t>::is_always_lock_free, "uses must take no lock");

// Slot numbers stay below 2^20, so a handle's value holds the number and
// its generation, is never null and never INVALID_HANDLE_VALUE.
constexpr unsigned kChunkSlots = 1024;
constexpr unsigned kChunks = 1023;
constexpr unsigned kSlotBits = 20;  // on 32-bit systems the generation has the other 12
constexpr unsigned kGenerationShift = sizeof(uintptr_t) >= 8 ? 32 : kSlotBits;
constexpr uint64_t kGenerationMask = sizeof(uintptr_t) >= 8 ? 0xffffffffu : 0xfffu;
static_assert(uint64_t{kChunkSlots} * kChunks < (uint64_t{1} << kSlotBits), "slot numbers fit");

struct Slot {
  std::atomic<uint64_t> state{0};
  PosixHandle object;
};

// Chunks are made when needed and kept for the life of the process.
std::atomic<Slot*> chunks[kChunks];
std::mutex tableMutex;  // making handles only
unsigned chunksMade = 0;
unsigned nextSlot = 0;

uint64_t Generation(uint64_t state) {
  return state >> 32;
}

Slot* SlotAt(unsigned slot) {
  Slot* chunk = chunks[slot / kChunkSlots].load(std::memory_order_acquire);
  return chunk == nullptr ? nullptr : &chunk[slot % kChunkSlots];
}

// Closes what the object holds and frees the slot for a new generation;
// the errno of a failed close(), else 0.
int Finish(Slot* slot, uint64_t state) {
  int error = 0;
  PosixHandle& object = slot->object;
  if (object.kind == HandleKind::kFile && close(object.fd) != 0 && errno != EINTR) error = errno;
  object.kind = HandleKind::kNone;
  object.fd = -1;
  slot->state.store(((Generation(state) + 1) & kGenerationMask) << 32, std::memory_order_release);
  return error;
}

// Ends a use; the last use of a closed handle finishes it. The errno of a
// failed close() then, else 0.
int Release(unsigned number) {
  Slot* slot = SlotAt(number);
  uint64_t before = slot->state.fetch_sub(1, std::memory_order_acq_rel);
  if ((before & kUses) == 1 && (before & kOpen) == 0) return Finish(slot, before - 1);
  return 0;
}

// Takes a use of an open handle of either kind, or returns null.
PosixHandle* Acquire(HANDLE handle, HandleKind kind, HandleKind otherKind, unsigned* number) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  const uintptr_t low = value & ((uintptr_t{1} << kGenerationShift) - 1);
  const uint64_t generation = static_cast<uint64_t>(value) >> kGenerationShift;
  Slot* slot =
      low != 0 && low <= uint64_t{kChunkSlots} * kChunks ? SlotAt(static_cast<unsigned>(low - 1)) : nullptr;
  if (slot == nullptr) return nullptr;
  uint64_t state = slot->state.load(std::memory_order_acquire);
  for (;;) {
    if (Generation(state) != generation || (state & kOpen) == 0 || (state & kUses) == kUses) return nullptr;
    if (slot->state.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      break;
    }
  }
  *number = static_cast<unsigned>(low - 1);
  const HandleKind actual = slot->object.kind;
  if (actual == kind || (otherKind != HandleKind::kNone && actual == otherKind)) return &slot->object;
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
  std::lock_guard<std::mutex> lock(tableMutex);
  const unsigned made = chunksMade * kChunkSlots;
  Slot* free = nullptr;
  unsigned number = 0;
  for (unsigned i = 0; i < made && free == nullptr; ++i) {
    number = (nextSlot + i) % made;
    Slot* slot = SlotAt(number);
    if ((slot->state.load(std::memory_order_acquire) & kTaken) == 0) free = slot;
  }
  if (free == nullptr) {
    if (chunksMade == kChunks) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    Slot* chunk = new (std::nothrow) Slot[kChunkSlots];
    if (chunk == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    chunks[chunksMade].store(chunk, std::memory_order_release);
    number = made;
    free = chunk;
    ++chunksMade;
  }
  nextSlot = number + 1;
  PosixHandle& object = free->object;
  object.kind = settings.kind;
  object.fd = settings.fd;
  struct stat info;
  object.mayRaiseSigpipe = settings.fd >= 0 && (fstat(settings.fd, &info) != 0 || !S_ISREG(info.st_mode));
  object.manualReset = settings.manualReset;
  object.bytesWritten.store(0, std::memory_order_relaxed);
  object.signalled.store(settings.signalled ? 1 : 0, std::memory_order_relaxed);
  // Only this thread takes slots, and a free slot has no uses: the
  // generation cannot change under it.
  const uint64_t generation = Generation(free->state.load(std::memory_order_relaxed));
  free->state.store(generation << 32 | kTaken | kOpen, std::memory_order_release);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(generation << kGenerationShift | (number + 1)));
}

HANDLE NewFileHandle(int fd) {
  HandleSettings settings;
  settings.kind = HandleKind::kFile;
  settings.fd = fd;
  return NewHandle(settings);
}

BOOL CloseOpenHandle(HANDLE handle, HandleKind kind, HandleKind otherKind) {
  unsigned number = 0;
  PosixHandle* object = Acquire(handle, kind, otherKind, &number);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Slot* slot = SlotAt(number);
  uint64_t state = slot->state.load(std::memory_order_acquire);
  for (;;) {
    if ((state & kOpen) == 0) {
      // Another thread closed it first.
      Release(number);
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (slot->state.compare_exchange_weak(state, state & ~kOpen, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
      break;
    }
  }
  const int error = Release(number);
  if (error != 0) {
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
  }
  return TRUE;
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
