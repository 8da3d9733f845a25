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

  // Called by the platform hook. Allocates nothing while the reserve lasts,
  // so it works while AllocFailure makes malloc fail (on Windows it runs on
  // the thread that sent the text, inside OutputDebugStringA).
  void Add(const char* text, std::size_t length);

 private:
  mutable std::mutex mutex_;
  std::vector<char> text_;         // every message, one after the other
  std::vector<std::size_t> ends_;  // where each message ends in text_
#ifdef _WIN32
  void* handler_ = nullptr;
#endif
};

}  // namespace dravik::test

#endif
