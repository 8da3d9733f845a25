// Tells whether the writer stopped at a cancel, from its debug output.
#ifndef DRAVIK_SHOW_CANCEL_NOTICE_H
#define DRAVIK_SHOW_CANCEL_NOTICE_H

namespace dravik::show {

// While one exists, the writer's debug messages come here (Linux; on
// Windows they go to the debugger and Seen() stays false).
class CancelNotice {
 public:
  CancelNotice();
  ~CancelNotice();
  CancelNotice(const CancelNotice&) = delete;
  CancelNotice& operator=(const CancelNotice&) = delete;

  // Whether Seen() can ever be true on this platform.
  static constexpr bool kAvailable =
#ifdef _WIN32
      false;
#else
      true;
#endif

  void Reset() {
    seen_ = false;
  }
  // The writer reported since Reset() that it stopped before a copy.
  bool Seen() const {
    return seen_;
  }

 private:
#ifndef _WIN32
  static void OnDebugText(const char* text, void* context);
#endif
  bool seen_ = false;
};

}  // namespace dravik::show

#endif
