// The stream's destination: a file, or standard output when it is not a
// terminal, held as the handle the writer adopts.
#ifndef DRAVIK_SHOW_OUTPUT_H
#define DRAVIK_SHOW_OUTPUT_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "Dravik.h"

namespace dravik::show {

// The output cannot be opened; the message says why.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class OutputKind {
  kFile,
  kPipe,
  kDevice
};

class Output {
 public:
  // "-" is standard output. Throws OutputError, also for a terminal.
  static Output Open(const std::string& name);

  // The handle for InitYUV; the writer closes it.
  HANDLE Handle() const { return handle_; }
  // "standard output" or the file name, for messages.
  const std::string& Name() const { return name_; }
  OutputKind Kind() const { return kind_; }
  // Bytes written since opening, for outputs that keep a position (files);
  // none for pipes and devices. Valid until the writer closes the handle.
  std::optional<int64_t> BytesWritten() const;

 private:
  HANDLE handle_ = nullptr;
  std::string name_;
  OutputKind kind_ = OutputKind::kFile;
#ifndef _WIN32
  int fd_ = -1;
#endif
  std::optional<int64_t> start_;
};

}  // namespace dravik::show

#endif
