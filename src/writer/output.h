// One block to a handle, seen through.
#ifndef DRAVIK_WRITER_OUTPUT_H
#define DRAVIK_WRITER_OUTPUT_H

#include <cstdint>

#include "Dravik.h"

namespace dravik::writer {

// Writes every byte, calling WriteFile again for what a short write left (a
// pipe whose reader leaves mid-block takes part of it, and the next call then
// tells why). False when a call fails, its error left as the last error, or
// moves no byte (ERROR_WRITE_FAULT).
bool WriteBlock(HANDLE handle, const void* data, uint32_t count);

// Writes a frame's record: the marker when `marker` is true, then the
// frame's `count` bytes, in one gathering call where the system has one.
// False as WriteBlock is false.
bool WriteRecord(HANDLE handle, bool marker, const void* frame, uint32_t count);

inline constexpr char kFrameMarker[] = "FRAME\n";
inline constexpr uint32_t kFrameMarkerBytes = 6;

}  // namespace dravik::writer

#endif
