/*
 * Drains a pipe on a background thread so that a writer under test has a live reader, and keeps
 * what arrived. The constructor opens the pipe and starts Drain, which appends chunks under the
 * mutex until end-of-stream, the read limit, a stop request or an error. Whatever ends the loop,
 * Drain itself closes the read end, so the other methods only signal and join the thread.
 */
#include "support/pipe.h"

#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#  include <pthread.h>
#else
#  include <fcntl.h>
#  include <poll.h>
#  include <unistd.h>
#  include <cerrno>
#endif

namespace dravik::test {
namespace {

// Negative, so neither can be mistaken for a byte count.
constexpr std::ptrdiff_t kEnd = -1;
constexpr std::ptrdiff_t kStopped = -2;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

#ifdef _WIN32

TestPipe::TestPipe(std::size_t readLimit) {
  if (!CreatePipe(&read_, &write_, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
  reader_ = std::thread(&TestPipe::Drain, this, readLimit);
}

// Bytes read, kEnd at end-of-stream, kStopped when cancelled or failed.
static std::ptrdiff_t ReadSome(HANDLE read, unsigned char* buffer, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(read, buffer, static_cast<DWORD>(size), &got, nullptr)) return got;
  return GetLastError() == ERROR_BROKEN_PIPE ? kEnd : kStopped;
}

void TestPipe::StopReader() {
  // The flag stops a reader that is between reads; a blocked one needs the cancel below, repeated
  // because a cancel sent before ReadFile begins has no effect.
  stopping_.store(true);
  // The reader may be blocked in ReadFile: cancel until it has left.
  HANDLE thread = pthread_gethandle(reader_.native_handle());
  while (WaitForSingleObject(thread, 1) == WAIT_TIMEOUT) CancelSynchronousIo(thread);
  reader_.join();
}

static void CloseRead(HANDLE& read) {
  CloseHandle(read);
  read = nullptr;
}

TestPipe::~TestPipe() {
  if (reader_.joinable()) StopReader();
}

#else

TestPipe::TestPipe(std::size_t readLimit) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    close(ends[0]);
    close(ends[1]);
    throw std::runtime_error("pipe failed");
  }
  read_ = ends[0];
  write_ = DravikHandleFromFd(ends[1]);
  if (write_ == nullptr) throw std::runtime_error("DravikHandleFromFd failed");
  // Started last, because Drain uses read_ and wake_ at once.
  reader_ = std::thread(&TestPipe::Drain, this, readLimit);
}

static std::ptrdiff_t ReadSome(int read, int wake, unsigned char* buffer, std::size_t size) {
  for (;;) {
    pollfd watched[2] = {{read, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return kStopped;
    }
    // Checked before the data, so a stop request wins even while a writer keeps the pipe full.
    if (watched[1].revents != 0) return kStopped;
    const ssize_t got = ::read(read, buffer, size);
    if (got > 0) return got;
    if (got == 0) return kEnd;
    if (errno != EINTR && errno != EAGAIN) return kStopped;
  }
}

void TestPipe::StopReader() {
  stopping_.store(true);
  const char wake = 1;
  while (write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  reader_.join();
}

static void CloseRead(int& read) {
  close(read);
  read = -1;
}

TestPipe::~TestPipe() {
  if (reader_.joinable()) StopReader();
  close(wake_[0]);
  close(wake_[1]);
}

#endif

void TestPipe::Drain(std::size_t readLimit) {
  std::vector<unsigned char> chunk(kChunk);
  std::size_t total = 0;
  while (total < readLimit && !stopping_.load()) {
    // Never asks for more than the limit leaves: with a limit of 1000 and 600 bytes read, the next
    // read asks for at most 400.
    const std::size_t wanted = std::min(chunk.size(), readLimit - total);
#ifdef _WIN32
    const std::ptrdiff_t got = ReadSome(read_, chunk.data(), wanted);
#else
    const std::ptrdiff_t got = ReadSome(read_, wake_[0], chunk.data(), wanted);
#endif
    if (got == kStopped) break;
    std::lock_guard<std::mutex> lock(mutex_);
    if (got == kEnd) {
      // Set under the mutex, so WaitForEnd cannot miss the notification between its check and its
      // sleep.
      endSeen_.store(true);
      ended_.notify_all();
      break;
    }
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.begin() + got);
    total += static_cast<std::size_t>(got);
  }
  // Reached on every way out of the loop; a writer blocked on a full pipe fails from here on.
  CloseRead(read_);
}

void TestPipe::CloseReadEnd() {
  if (reader_.joinable()) StopReader();
}

bool TestPipe::WaitForEnd(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ended_.wait_for(lock, timeout, [this] { return endSeen_.load(); });
}

std::vector<unsigned char> TestPipe::Finish() {
  // After CloseReadEnd the thread is already joined, and the bytes read until then are returned.
  if (reader_.joinable()) reader_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

}  // namespace dravik::test
