// The writer's three buffers, sized for its frame.
#ifndef DRAVIK_WRITER_BUFFERS_H
#define DRAVIK_WRITER_BUFFERS_H

#include <cstdint>

#include "Dravik.h"

namespace dravik::writer {

inline constexpr char kMallocMessage[] = "\nError while malloc.";
inline constexpr char kMallocInDravikMessage[] = "\nError while malloc in Dravik.";

// Allocates `bytes` for a buffer, null when that fails; sends `message` then.
unsigned char* AllocateBuffer(uint32_t bytes, const char* message);

// Frees `buffer` and sets it to null.
void ReleaseBuffer(unsigned char*& buffer);

// Adopts `width` x `height` (an acceptable frame size): replaces the buffers
// when the size changes, else allocates only those that are missing. False
// when the frame buffer cannot be had (its message is `frameMessage`); the
// frame size then stays as it was.
bool AdoptFrameSize(CDravik& writer, int width, int height, const char* frameMessage);

}  // namespace dravik::writer

#endif
