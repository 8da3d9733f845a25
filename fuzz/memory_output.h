// Outputs for the writer fuzzers: memory files that the writer can be given
// as a handle or by path, and whose bytes stay readable after the writer has
// closed its handle. Every handle made here is closed exactly once, so a
// leaked or twice-closed handle shows up under the sanitizers.
#ifndef DRAVIK_FUZZ_MEMORY_OUTPUT_H
#define DRAVIK_FUZZ_MEMORY_OUTPUT_H

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Dravik.h"

namespace dravik::fuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

class MemoryOutput {
 public:
  MemoryOutput() : fd_(memfd_create("dravik-fuzz", MFD_CLOEXEC)) { Require(fd_ >= 0); }
  ~MemoryOutput() { close(fd_); }
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  // A new handle on the file; closing it leaves the bytes readable here.
  HANDLE NewHandle() const { return DravikHandleFromFd(dup(fd_)); }
  // A path that CreateFileA opens as this file.
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  std::vector<uint8_t> Bytes() const {
    struct stat info;
    Require(fstat(fd_, &info) == 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    Require(pread(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
    return bytes;
  }
  size_t Size() const {
    struct stat info;
    Require(fstat(fd_, &info) == 0);
    return static_cast<size_t>(info.st_size);
  }

 private:
  int fd_;
};

// The handles a writer may hold, so that each is closed once in the end:
// by the writer's CloseFile when it holds it, else here.
class HandleLedger {
 public:
  ~HandleLedger() {
    for (HANDLE handle : open_) CloseHandle(handle);
  }
  void Add(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) open_.insert(handle);
  }
  // Runs CloseFile, which closes the writer's output.
  void CloseFile(CDravik& writer) {
    open_.erase(writer.m_hOutput);
    writer.CloseFile();
  }

 private:
  std::set<HANDLE> open_;
};

// Bytes of one I420 frame of width x height pixels.
inline uint64_t FrameBytes(int width, int height) {
  uint64_t luma = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return luma + 2 * (luma / 4);
}

// Whether the writer accepts a frame of this size: positive and even, with
// 3 x width x height below 2^31.
inline bool FrameSizeAccepted(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && 3 * width < (int64_t{1} << 31) &&
         height < (int64_t{1} << 31) && 3 * width * height < (int64_t{1} << 31);
}

// The width an InitYUV opening adopts.
inline int64_t RoundedWidth(int width) {
  return (static_cast<int64_t>(width) + 3) & ~int64_t{3};
}

}  // namespace dravik::fuzz

#endif
