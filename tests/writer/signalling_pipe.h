// A pipe drained by a reader thread that signals an event once it has read
// a given number of bytes: a host cancelling while frames are being written.
#ifndef DRAVIK_TESTS_WRITER_SIGNALLING_PIPE_H
#define DRAVIK_TESTS_WRITER_SIGNALLING_PIPE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "Dravik.h"

namespace dravik::test {

class SignallingPipe {
 public:
  SignallingPipe(HANDLE event, std::size_t signalAfter);
  // Stops the reader if the write end is still open.
  ~SignallingPipe();
  SignallingPipe(const SignallingPipe&) = delete;
  SignallingPipe& operator=(const SignallingPipe&) = delete;

  // Belongs to whoever is given it (the writer closes it in CloseFile).
  HANDLE WriteHandle() const { return write_; }

  // Waits for end-of-stream and returns every byte read.
  std::vector<uint8_t> Finish();

 private:
  void Drain();
  // Bytes now readable, 0 for none yet, -1 at end-of-stream.
  long long Available();
  long long Read(uint8_t* buffer, std::size_t size);

  HANDLE event_;
  std::size_t signalAfter_;
  HANDLE write_ = nullptr;
#ifdef _WIN32
  HANDLE read_ = nullptr;
#else
  int read_ = -1;
#endif
  std::atomic<bool> stopping_{false};
  std::vector<uint8_t> bytes_;
  std::thread reader_;
};

}  // namespace dravik::test

#endif
