// The writer calls of the C door: each one is the class's call, its result
// code the cause the writer gives for it.
#include "Dravik.h"
#include "capi/guard.h"
#include "capi/picture_size.h"
#include "capi/writer_table.h"
#include "dravik_c.h"

namespace dravik::capi {
namespace {

// Whether `output` is a file or pipe handle, not an event or another kind
// that closing the stream would release in the host's place.
bool IsOutput(HANDLE output) {
#if defined(_WIN32)
  // GetFileType returns FILE_TYPE_UNKNOWN both when it fails and for a handle of unknown type.
  // Only the last error tells the two apart, so an error left over from an earlier call must be
  // cleared first.
  SetLastError(0);
  return GetFileType(output) != FILE_TYPE_UNKNOWN || GetLastError() == 0;
#else
  // Elsewhere the test is whether the handle can report a byte count; the count itself is dropped.
  uint64_t written = 0;
  return DravikGetBytesWritten(output, &written) != FALSE;
#endif
}

// The code of the writer's last call, from the cause it gave. After a
// failed system call its code is the thread's last error again, for
// dravik_last_error.
int32_t CodeOfLastCall(const CDravik& writer) {
  DravikResult result;
  // Without a result there is no cause to translate, so this has to come before the switch.
  if (DravikLastResult(&writer, &result) == 0) return DRAVIK_ERROR_INTERNAL;
  switch (result.cause) {
    // A cancelled call still counts as success. A host that passed a cancel event can ask
    // dravik_writer_copies_written for the count in the last result.
    case kDravikCauseDone:
    case kDravikCauseCancelled:
      return DRAVIK_OK;
    // What the writer itself turns down becomes REFUSED. ARGUMENT is kept for the door's own
    // checks: null pointers, dead handles and short buffers.
    case kDravikCauseArgument:
      return DRAVIK_ERROR_REFUSED;
    case kDravikCauseNotOpen:
      return DRAVIK_ERROR_NOT_OPEN;
    case kDravikCauseNoMemory:
      return DRAVIK_ERROR_NO_MEMORY;
    case kDravikCauseIo:
    case kDravikCauseClosedPipe:
    case kDravikCauseDiskFull:
      SetLastError(result.systemError);
      return DRAVIK_ERROR_IO;
    default:
      return DRAVIK_ERROR_INTERNAL;
  }
}

// Runs an opening on `output` unless the door refuses it first.
template <typename Open>
int32_t RunOpening(dravik_writer* handle, HANDLE output, Open open, bool refused = false) {
  // The handle is looked up first, so a dead one gives ARGUMENT even when `refused` is set. A null
  // output skips the handle test and goes on to the writer, whose cause then decides the code.
  // What `open` returns is ignored.
  return GuardedCode([&]() -> int32_t {
    WriterUse writer(handle);
    if (!writer) return DRAVIK_ERROR_ARGUMENT;
    if (refused || (output != nullptr && !IsOutput(output))) return DRAVIK_ERROR_REFUSED;
    open(*writer);
    return CodeOfLastCall(*writer);
  });
}

// Follows the writer's present width and height, so the size dravik_writer_frame_size reports is
// the one dravik_writer_convert demands.
uint64_t FrameBytes(const CDravik& writer) {
  return DravikFrameBytes(writer.m_nWidth, writer.m_nHeight, 0);
}

// A stream to write to: an output held and a frame buffer.
bool IsOpen(const CDravik& writer) {
  return writer.m_hOutput != nullptr && writer.m_pFrame != nullptr;
}

}  // namespace
}  // namespace dravik::capi

using dravik::capi::CodeOfLastCall;
using dravik::capi::Guarded;
using dravik::capi::GuardedCode;
using dravik::capi::GuardedVoid;
using dravik::capi::IsOpen;
using dravik::capi::RunOpening;
using dravik::capi::WriterUse;

extern "C" {

// Any non-zero `framed` becomes 1. Null comes back both when the allocation fails and when the
// table has no slot; in the second case AddWriter has already deleted the writer, so nothing is
// left to free here.
DRAVIK_C_API dravik_writer* DRAVIK_CALL dravik_writer_create(int32_t framed) {
  return Guarded<dravik_writer*>(nullptr, [&]() -> dravik_writer* {
    CDravik* writer = new (std::nothrow) CDravik(framed != 0 ? 1 : 0);
    return writer == nullptr ? nullptr : dravik::capi::AddWriter(writer);
  });
}

DRAVIK_C_API void DRAVIK_CALL dravik_writer_destroy(dravik_writer* writer) {
  GuardedVoid([&] { dravik::capi::RemoveWriter(writer); });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_create_file(dravik_writer* writer, const char* path,
                                                           int32_t width, int32_t height) {
  return GuardedCode([&]() -> int32_t {
    WriterUse use(writer);
    // Only the null path is caught here; a bad width or height is left to the writer and comes
    // back through its cause.
    if (!use || path == nullptr) return DRAVIK_ERROR_ARGUMENT;
    (*use).CreateYUVFile(path, width, height);
    return CodeOfLastCall(*use);
  });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open(dravik_writer* writer, void* output, int32_t width,
                                                    int32_t height, int32_t pal, uint32_t background) {
  return RunOpening(writer, output, [&](CDravik& dravik) {
    return dravik.InitYUV(output, width, height, pal, background, 0);
  });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_interlaced(dravik_writer* writer, void* output,
                                                               int32_t width, int32_t height, int32_t pal,
                                                               uint32_t background, int32_t interlaced,
                                                               int32_t bottom_field_first) {
  return RunOpening(writer, output, [&](CDravik& dravik) {
    return dravik.InitYUV(output, width, height, pal, background, interlaced, bottom_field_first);
  });
}

// The rate test is a negated comparison so that NaN, which fails every comparison, is caught along
// with zero and negative rates. A rate of 0.001 gives 1.5 and passes; 0.0004 gives 0.9 and is
// refused.
DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_rate(dravik_writer* writer, void* output, int32_t width,
                                                         int32_t height, double frames_per_second,
                                                         uint32_t background, int32_t retry_header) {
  // A rate whose header numerator rounds to 0 is no rate at all.
  const bool noRate = !(frames_per_second * 1000 + 0.5 >= 1.0);
  // The verdict on the rate is handed over instead of returned at once, so that a dead handle is
  // still reported ahead of it.
  return RunOpening(
      writer, output,
      [&](CDravik& dravik) {
        return dravik.InitYUV(output, width, height, frames_per_second, background, 0, retry_header);
      },
      noRate);
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_open_stream(dravik_writer* writer, void* output,
                                                           const dravik_stream_format* format,
                                                           uint32_t background) {
  // Checked before the handle is looked up; either failure gives the same code.
  if (format == nullptr) return DRAVIK_ERROR_ARGUMENT;
  return RunOpening(writer, output,
                    [&](CDravik& dravik) { return dravik.InitYUVStream(output, format, background); });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_frame_size(const dravik_writer* writer, int32_t* width,
                                                          int32_t* height, uint64_t* frame_bytes) {
  return GuardedCode([&]() -> int32_t {
    WriterUse use(writer);
    if (!use) return DRAVIK_ERROR_ARGUMENT;
    // Each result is optional, and nothing here asks for an open stream: the fields are reported
    // as they stand.
    if (width != nullptr) *width = (*use).m_nWidth;
    if (height != nullptr) *height = (*use).m_nHeight;
    if (frame_bytes != nullptr) *frame_bytes = dravik::capi::FrameBytes(*use);
    return DRAVIK_OK;
  });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_append(dravik_writer* writer, const uint8_t* picture,
                                                      uint64_t picture_bytes, int32_t width, int32_t height,
                                                      int32_t repeat_count, dravik_event* cancel) {
  return GuardedCode([&]() -> int32_t {
    WriterUse use(writer);
    if (!use || picture == nullptr) return DRAVIK_ERROR_ARGUMENT;
    // The picture's size and bytes before the writer's state.
    const int32_t checked = dravik::capi::CheckPicture(picture_bytes, width, height);
    // For 720 x 480 the picture needs 3 x 720 x 480 = 1036800 bytes, and one byte fewer ends here
    // with ARGUMENT. A bad picture is therefore reported even on a closed writer.
    if (checked != DRAVIK_OK) return checked;
    CDravik& dravik = *use;
    if (!IsOpen(dravik)) return DRAVIK_ERROR_NOT_OPEN;
    dravik.AppendFrame(picture, width, height, repeat_count, cancel);
    return CodeOfLastCall(dravik);
  });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_convert(dravik_writer* writer, const uint8_t* source,
                                                       uint64_t source_bytes, uint8_t* frame,
                                                       uint64_t frame_bytes) {
  return GuardedCode([&]() -> int32_t {
    WriterUse use(writer);
    if (!use || source == nullptr || frame == nullptr) return DRAVIK_ERROR_ARGUMENT;
    CDravik& dravik = *use;
    // Both minimums come from the writer's own fields, since the caller passes no width or height.
    // A luma size of 345600 asks for 1036800 source bytes. The cast comes before the use of the
    // product, so the comparison is made in 64 bits.
    if (source_bytes < 3 * static_cast<uint64_t>(dravik.m_nLumaSize) ||
        frame_bytes < dravik::capi::FrameBytes(dravik)) {
      return DRAVIK_ERROR_ARGUMENT;
    }
    // ImageToYUV is reached only with an output and a frame buffer in place, the same condition
    // dravik_writer_append sets.
    if (!IsOpen(dravik)) return DRAVIK_ERROR_NOT_OPEN;
    dravik.ImageToYUV(source, frame);
    return CodeOfLastCall(dravik);
  });
}

DRAVIK_C_API int32_t DRAVIK_CALL dravik_writer_copies_written(const dravik_writer* writer, int32_t* copies) {
  return GuardedCode([&]() -> int32_t {
    WriterUse use(writer);
    if (!use || copies == nullptr) return DRAVIK_ERROR_ARGUMENT;
    DravikResult result;
    DravikLastResult(&*use, &result);
    *copies = result.copies;
    return DRAVIK_OK;
  });
}

// Closes the stream but keeps the slot, so the handle stays live until dravik_writer_destroy. A
// dead handle is passed over silently, as there is no code to return.
DRAVIK_C_API void DRAVIK_CALL dravik_writer_close(dravik_writer* writer) {
  GuardedVoid([&] {
    WriterUse use(writer);
    if (use) (*use).CloseFile();
  });
}

}  // extern "C"
