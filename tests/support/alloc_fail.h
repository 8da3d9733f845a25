// Makes malloc fail on purpose. Only in programs set up with
// dravik_wrap_malloc(), which routes every malloc call of the program's own
// objects and static libraries (the writer in dravik_static) through here.
// C++ allocations (operator new) are left alone in both builds.
#ifndef DRAVIK_TESTS_SUPPORT_ALLOC_FAIL_H
#define DRAVIK_TESTS_SUPPORT_ALLOC_FAIL_H

namespace dravik::test {

// While alive, malloc calls made by the thread that created it fail as
// chosen; other threads (a pipe's reader, say) are left alone. One at a time.
// Keep its scope tight around the call under test: gtest's own allocations
// may go through malloc as well.
class AllocFailure {
 public:
  static constexpr unsigned kEveryCall = 0;

  // failingCall: 1 fails the next call, n the n-th call from now (that one
  // only); kEveryCall fails every call.
  explicit AllocFailure(unsigned failingCall = kEveryCall);
  ~AllocFailure();
  AllocFailure(const AllocFailure&) = delete;
  AllocFailure& operator=(const AllocFailure&) = delete;

  // Calls seen so far, and whether one was made to fail.
  unsigned Calls() const;
  bool Fired() const;
};

}  // namespace dravik::test

#endif
