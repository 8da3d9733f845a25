// The stream's destination: a file, or standard output when it is not a
// terminal, held as the handle the writer adopts.
#ifndef DRAVIK_SHOW_OUTPUT_H
#define DRAVIK_SHOW_OUTPUT_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
  // "-" is standard output; other names are UTF-8. Throws OutputError, also
  // for a terminal. A pipe's buffer is enlarged where the system allows.
  static Output Open(const std::string& name);

  // The handle for the writer's opening; the writer closes it.
  HANDLE Handle() const { return handle_; }
  // "standard output" or the file name, for messages.
  const std::string& Name() const { return name_; }
  OutputKind Kind() const { return kind_; }
  // Whether BytesWritten() always has a value: on Linux for every output
  // (the handle counts), on Windows for files (their position).
  bool CountsBytes() const;
  // Bytes written since opening. Valid until the writer closes the handle.
  std::optional<int64_t> BytesWritten() const;
  // A file is cut to its first `bytes` since opening; other outputs are
  // left alone. The last error stays as it was.
  void CutTo(int64_t bytes) const;

 private:
  HANDLE handle_ = nullptr;
  std::string name_;
  OutputKind kind_ = OutputKind::kFile;
#ifndef _WIN32
  int fd_ = -1;
#endif
  std::optional<int64_t> start_;
};

// The input that names the same file as `output` however it is named
// (links, another spelling of the path), if one does; none when `output`
// does not exist yet or is "-".
std::optional<std::string> InputAtOutput(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace dravik::show

#endif
