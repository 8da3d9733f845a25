/*
 * Records debug strings through a platform hook while a DebugCapture is alive. The hook, an
 * exception handler on Windows and the library's debug sink elsewhere, passes each text to Add,
 * which appends it to one buffer and notes where it ends. Messages cuts the buffer up again at
 * those ends.
 */
#include "support/debug_capture.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "Dravik.h"

namespace dravik::test {
namespace {

std::atomic<DebugCapture*> active{nullptr};

constexpr std::size_t kReservedText = 64 * 1024;
constexpr std::size_t kReservedMessages = 1024;

#ifdef _WIN32
// DBG_PRINTEXCEPTION_C: ExceptionInformation[0] is the length including the
// terminating zero, [1] the text.
constexpr DWORD kDebugPrint = 0x40010006;

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  DebugCapture* capture = active.load();
  if (record->ExceptionCode != kDebugPrint || record->NumberParameters < 2 || capture == nullptr) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
  const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  // Guards against a length of 0, where subtracting the terminator would wrap round to a huge
  // size.
  capture->Add(text, length > 0 ? length - 1 : 0);
  // The string has been delivered, as to an attached debugger.
  return EXCEPTION_CONTINUE_EXECUTION;
}
#else
void OnDebugText(const char* text, void* context) {
  static_cast<DebugCapture*>(context)->Add(text, std::strlen(text));
}
#endif

}  // namespace

// The exchange claims the single slot before any hook is installed. If it fails, the constructor
// throws, the destructor does not run, and the capture already alive keeps its hook.
DebugCapture::DebugCapture() {
  text_.reserve(kReservedText);
  ends_.reserve(kReservedMessages);
  DebugCapture* none = nullptr;
  if (!active.compare_exchange_strong(none, this)) {
    throw std::logic_error("only one DebugCapture may be alive");
  }
#ifdef _WIN32
  // The 1 puts this handler ahead of those registered earlier.
  handler_ = AddVectoredExceptionHandler(1, OnException);
#else
  DravikSetDebugSink(OnDebugText, this);
#endif
}

DebugCapture::~DebugCapture() {
#ifdef _WIN32
  RemoveVectoredExceptionHandler(handler_);
#else
  DravikSetDebugSink(nullptr, nullptr);
#endif
  active.store(nullptr);
}

void DebugCapture::Add(const char* text, std::size_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_.insert(text_.end(), text, text + length);
  ends_.push_back(text_.size());
}

// Sending "ab", "" and "c" stores "abc" with ends 2, 2 and 3; the repeated end gives back the
// empty message.
std::vector<std::string> DebugCapture::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> messages;
  std::size_t begin = 0;
  for (std::size_t end : ends_) {
    messages.emplace_back(text_.data() + begin, end - begin);
    begin = end;
  }
  return messages;
}

// Takes no lock itself: Messages does, and the mutex is not recursive.
std::string DebugCapture::Text() const {
  std::string joined;
  for (const auto& message : Messages()) joined += message;
  return joined;
}

}  // namespace dravik::test
