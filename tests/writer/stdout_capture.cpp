#include "stdout_capture.h"

#include <fcntl.h>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#  include <io.h>
#  define dup _dup
#  define dup2 _dup2
#  define close _close
#  define open _open
#else
#  include <unistd.h>
#  define O_BINARY 0
#endif

namespace dravik::test {

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  // Binary, so the bytes are those printed ("\n" stays "\n" on Windows).
  const int file = open(dir_.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0644);
  if (file < 0) throw std::runtime_error("cannot create the capture file");
  saved_ = dup(1);
  dup2(file, 1);
  close(file);
}

StdoutCapture::~StdoutCapture() {
  std::fflush(stdout);
  dup2(saved_, 1);
  close(saved_);
}

std::string StdoutCapture::Text() {
  std::fflush(stdout);
  return ReadFileText(dir_.File("stdout"));
}

}  // namespace dravik::test
