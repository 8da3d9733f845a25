// Working memory kept per thread between calls, for every module that links
// it (each keeps its own slot).
#ifndef THREAD_STORAGE_THREAD_STORAGE_H
#define THREAD_STORAGE_THREAD_STORAGE_H

#include <cstdint>

namespace thread_storage {

// At least bytes of memory for the calling thread, 16-byte aligned, or null
// when they cannot be had. The block is the thread's until it asks for more
// (then it is replaced, its contents lost) or ends; the thread that ends the
// process frees its block then. Allocates only to grow, and never needs
// memory for its own bookkeeping.
void* ForThisThread(uint64_t bytes);

}  // namespace thread_storage

#endif
