// Working memory kept per thread between calls, for the conversion that
// several threads may run at once.
#ifndef DRAVIK_WRITER_THREAD_BUFFER_H
#define DRAVIK_WRITER_THREAD_BUFFER_H

#include <cstdint>

namespace dravik::writer {

// At least bytes of memory for the calling thread, or null when they cannot
// be had. The block is the thread's until it asks for more (then it is
// replaced, its contents lost) or ends; the thread that ends the process
// frees its block then. Allocates only to grow.
unsigned char* ThreadBuffer(uint64_t bytes);

}  // namespace dravik::writer

#endif
