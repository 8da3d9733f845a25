// The C door's calls beside the writer: version, results, resampling,
// events and outputs.
#include <cstdlib>

#include "Dravik.h"
#include "capi/guard.h"
#include "capi/picture_size.h"
#include "dravik_c.h"

using dravik::capi::Guarded;
using dravik::capi::GuardedCode;
using dravik::capi::GuardedVoid;

namespace {

// The opaque event pointer is the handle itself under another type. Nothing is allocated or owned
// by the conversion, so closing the handle is all the cleanup an event needs.
HANDLE EventHandle(dravik_event* event) {
  return reinterpret_cast<HANDLE>(event);
}

}  // namespace

extern "C" {

DRAVIK_C_API uint32_t DRAVIK_CALL dravik_version(void) {
  // One byte each for minor and patch, with major above them: 1.2.3 would give 0x010203. Versions
  // then compare as plain numbers, as long as minor and patch stay below 256.
  return (DRAVIK_LIBRARY_VERSION_MAJOR << 16) | (DRAVIK_LIBRARY_VERSION_MINOR << 8) |
         DRAVIK_LIBRARY_VERSION_PATCH;
}

DRAVIK_C_API const char* DRAVIK_CALL dravik_version_string(void) {
  return DRAVIK_LIBRARY_VERSION_TEXT;
}

// The texts are string literals, so the caller must not free them; an unlisted code gets a text
// too, never null.
DRAVIK_C_API const char* DRAVIK_CALL dravik_result_text(int32_t result) {
  switch (result) {
    case DRAVIK_OK:
      return "Success.";
    case DRAVIK_ERROR_ARGUMENT:
      return "A required argument is missing or a buffer is too small.";
    case DRAVIK_ERROR_REFUSED:
      return "The writer cannot use these values (size, rate, format or picture).";
    case DRAVIK_ERROR_NO_MEMORY:
      return "Not enough memory.";
    case DRAVIK_ERROR_IO:
      return "The output could not be created or written (closed pipe, full disk, no access).";
    case DRAVIK_ERROR_NOT_OPEN:
      return "The writer has no frame buffer: open it first.";
    case DRAVIK_ERROR_INTERNAL:
      return "An unexpected failure inside the library.";
    default:
      return "Unknown result.";
  }
}

DRAVIK_C_API uint32_t DRAVIK_CALL dravik_last_error(void) {
  // Later system calls may overwrite this code, so it has to be read right after the call that
  // failed, on the same thread.
  return static_cast<uint32_t>(GetLastError());
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_resample(const uint8_t* picture, uint64_t picture_bytes,
                                                 int32_t width, int32_t height, int32_t new_width,
                                                 int32_t new_height, uint8_t** resampled) {
  // Cleared before any check, so a call refused early leaves null rather than a stale pointer that
  // might be freed again.
  if (resampled != nullptr) *resampled = nullptr;
  if (picture == nullptr || resampled == nullptr) return DRAVIK_ERROR_ARGUMENT;
  // Both sizes before the bytes, so a size too large is refused whatever the buffer.
  const long long newWidth = (static_cast<long long>(new_width) + 3) & ~3LL;
  // The width tested is rounded up to a multiple of 4, so 5 counts as 8. Working in 64 bits keeps
  // the added 3 from overflowing near the top of int32_t.
  if (!dravik::imaging::PictureSizeFits(newWidth, new_height)) return DRAVIK_ERROR_REFUSED;
  // A negative height is accepted, as in a Windows bitmap header, where it means rows stored
  // top-down. It is widened before the sign changes because the lowest int32_t has no positive
  // counterpart.
  const long long rows = height < 0 ? -static_cast<long long>(height) : height;
  const int32_t checked = dravik::capi::CheckPicture(picture_bytes, width, rows);
  if (checked != DRAVIK_OK) return checked;
  return GuardedCode([&]() -> int32_t {
    // Zeroing the header leaves its compression field at 0, which means plain uncompressed RGB.
    // The height keeps its sign here, unlike in the size check.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    return ResampleBitmap(picture, header, resampled, new_width, new_height) != 0 ? DRAVIK_OK
                                                                                  : DRAVIK_ERROR_REFUSED;
  });
}

// ResampleBitmap's buffers come from this library's malloc.
DRAVIK_C_API void DRAVIK_CALL dravik_free(void* buffer) {
  // Null is accepted and does nothing. Callers release resampled pictures here because their own C
  // runtime may use a different heap.
  std::free(buffer);
}

DRAVIK_C_API dravik_event* DRAVIK_CALL dravik_event_create(void) {
  // Manual reset, initially unset and unnamed: once set, the event stays set until
  // dravik_event_reset.
  return Guarded<dravik_event*>(
      nullptr, [] { return reinterpret_cast<dravik_event*>(CreateEventA(nullptr, TRUE, FALSE, nullptr)); });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_event_set(dravik_event* event) {
  if (event == nullptr) return DRAVIK_ERROR_ARGUMENT;
  return GuardedCode([&] { return SetEvent(EventHandle(event)) ? DRAVIK_OK : DRAVIK_ERROR_ARGUMENT; });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_event_reset(dravik_event* event) {
  if (event == nullptr) return DRAVIK_ERROR_ARGUMENT;
  return GuardedCode([&] { return ResetEvent(EventHandle(event)) ? DRAVIK_OK : DRAVIK_ERROR_ARGUMENT; });
}

DRAVIK_C_API void DRAVIK_CALL dravik_event_close(dravik_event* event) {
  if (event == nullptr) return;
  // The pointer is dead after this and must not be set, reset or closed again.
  GuardedVoid([&] { CloseHandle(EventHandle(event)); });
}

DRAVIK_C_API void DRAVIK_CALL dravik_output_close(void* output) {
  if (output == nullptr) return;
  GuardedVoid([&] { CloseHandle(output); });
}

#if !defined(_WIN32)
DRAVIK_C_API void* DRAVIK_CALL dravik_output_from_fd(int32_t fd) {
  // An exception during the conversion comes back as null.
  return Guarded<void*>(nullptr, [&] { return DravikHandleFromFd(fd); });
}
#endif

}  // extern "C"
