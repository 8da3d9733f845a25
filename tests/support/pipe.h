// A real pipe for the writer to write into, drained by a reader thread.
#ifndef DRAVIK_TESTS_SUPPORT_PIPE_H
#define DRAVIK_TESTS_SUPPORT_PIPE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "Dravik.h"

namespace dravik::test {

class TestPipe {
 public:
  static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

  // The reader closes its end by itself once it has read `readLimit` bytes:
  // a writer blocked on a full pipe then sees its reader go away.
  explicit TestPipe(std::size_t readLimit = kUnlimited);
  // Stops the reader. The write end belongs to whoever was given it.
  ~TestPipe();
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  HANDLE WriteHandle() const { return write_; }

  // Stops the reader and closes the read end; from now on writes fail as on
  // a pipe whose reader has gone.
  void CloseReadEnd();

  // True once the reader has seen end-of-stream (every write end closed).
  bool EndSeen() const { return endSeen_.load(); }
  bool WaitForEnd(std::chrono::milliseconds timeout);

  // Waits until the reader stops (end-of-stream, read limit or CloseReadEnd)
  // and returns every byte it read.
  std::vector<unsigned char> Finish();

 private:
  void Drain(std::size_t readLimit);
  void StopReader();

  HANDLE write_ = nullptr;
#ifdef _WIN32
  HANDLE read_ = nullptr;
#else
  int read_ = -1;
  int wake_[2] = {-1, -1};  // wakes a reader waiting for data
#endif
  std::atomic<bool> stopping_{false};
  std::atomic<bool> endSeen_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<unsigned char> bytes_;
  std::thread reader_;
};

}  // namespace dravik::test

#endif
