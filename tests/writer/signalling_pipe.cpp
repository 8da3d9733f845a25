#include "signalling_pipe.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#ifndef _WIN32
#  include <fcntl.h>
#  include <poll.h>
#  include <unistd.h>
#  include <cerrno>
#endif

namespace dravik::test {

#ifdef _WIN32

SignallingPipe::SignallingPipe(HANDLE event, std::size_t signalAfter)
    : event_(event), signalAfter_(signalAfter) {
  if (!CreatePipe(&read_, &write_, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
  reader_ = std::thread(&SignallingPipe::Drain, this);
}

long long SignallingPipe::Available() {
  DWORD available = 0;
  if (!PeekNamedPipe(read_, nullptr, 0, nullptr, &available, nullptr)) return -1;
  return available;
}

long long SignallingPipe::Read(uint8_t* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(read_, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return got;
}

SignallingPipe::~SignallingPipe() {
  stopping_.store(true);
  if (reader_.joinable()) reader_.join();
  CloseHandle(read_);
}

#else

SignallingPipe::SignallingPipe(HANDLE event, std::size_t signalAfter)
    : event_(event), signalAfter_(signalAfter) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  read_ = ends[0];
  write_ = DravikHandleFromFd(ends[1]);
  reader_ = std::thread(&SignallingPipe::Drain, this);
}

long long SignallingPipe::Available() {
  pollfd ready{read_, POLLIN, 0};
  int n = poll(&ready, 1, 10);
  if (n < 0) return errno == EINTR ? 0 : -1;
  return n == 0 ? 0 : 64 * 1024;  // readable, or hung up: Read tells which
}

long long SignallingPipe::Read(uint8_t* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(read_, buffer, size);
    if (got > 0) return got;
    if (got == 0 || errno != EINTR) return -1;
  }
}

SignallingPipe::~SignallingPipe() {
  stopping_.store(true);
  if (reader_.joinable()) reader_.join();
  close(read_);
}

#endif

void SignallingPipe::Drain() {
  std::vector<uint8_t> chunk(64 * 1024);
  bool signalled = false;
  while (!stopping_.load()) {
    long long available = Available();
    if (available < 0) break;
    if (available == 0) {
#ifdef _WIN32
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
      continue;
    }
    long long got = Read(chunk.data(), std::min<std::size_t>(chunk.size(), available));
    if (got < 0) break;
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + got);
    if (!signalled && bytes_.size() >= signalAfter_) {
      SetEvent(event_);
      signalled = true;
    }
  }
}

std::vector<uint8_t> SignallingPipe::Finish() {
  if (reader_.joinable()) reader_.join();
  return bytes_;
}

}  // namespace dravik::test
