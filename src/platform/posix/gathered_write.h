// Several blocks to one handle in one call, for the writer's records.
#ifndef DRAVIK_PLATFORM_POSIX_GATHERED_WRITE_H
#define DRAVIK_PLATFORM_POSIX_GATHERED_WRITE_H

#include <cstdint>

#include "Dravik.h"

namespace dravik::platform {

struct Block {
  const void* data;
  uint32_t count;
};

// Writes every byte of `blocks` in order as WriteFile writes one block: with
// writev, SIGPIPE blocked once for all of them, short writes continued.
// False with the last error set when a call fails or moves no byte
// (ERROR_WRITE_FAULT); `*written` is then the bytes that went out.
bool WriteGathered(HANDLE handle, const Block* blocks, int count, uint64_t* written);

}  // namespace dravik::platform

#endif
