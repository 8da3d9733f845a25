// One block to a handle, seen through.
#ifndef DRAVIK_WRITER_OUTPUT_H
#define DRAVIK_WRITER_OUTPUT_H

#include <cstdint>

#include "Dravik.h"

namespace dravik::writer {

// One WriteFile call; true only when it succeeded and wrote every byte.
bool WriteBlock(HANDLE handle, const void* data, uint32_t count);

inline constexpr char kFrameMarker[] = "FRAME\n";
inline constexpr uint32_t kFrameMarkerBytes = 6;

}  // namespace dravik::writer

#endif
