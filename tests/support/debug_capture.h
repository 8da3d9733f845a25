// Collects the text of every OutputDebugStringA call made in this process.
#ifndef DRAVIK_TESTS_SUPPORT_DEBUG_CAPTURE_H
#define DRAVIK_TESTS_SUPPORT_DEBUG_CAPTURE_H

#include <mutex>
#include <string>
#include <vector>

namespace dravik::test {

// While alive, records each debug string byte for byte (without its
// terminating zero), in the order sent, from any thread. One capture at a
// time: on Linux it takes the debug sink, on Windows it watches for the
// debug-print exception that OutputDebugStringA raises.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> Messages() const;
  // All messages joined without separators.
  std::string Text() const;

  // Called by the platform hook.
  void Add(const char* text, std::size_t length);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
#ifdef _WIN32
  void* handler_ = nullptr;
#endif
};

}  // namespace dravik::test

#endif
