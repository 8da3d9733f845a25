// Collects what the process prints to standard output meanwhile.
#ifndef DRAVIK_TESTS_WRITER_STDOUT_CAPTURE_H
#define DRAVIK_TESTS_WRITER_STDOUT_CAPTURE_H

#include <string>

#include "support/temp_dir.h"

namespace dravik::test {

// While alive, descriptor 1 leads to a file of its own.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  std::string Text();

 private:
  TempDir dir_;
  int saved_ = -1;
};

}  // namespace dravik::test

#endif
