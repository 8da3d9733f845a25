// The stream's destination: a file, or standard output when it is not a
// terminal, held as the handle the writer adopts. A file is written under a
// temporary name beside it and takes its name only at Commit, so that a show
// that fails leaves an earlier file as it was.
#ifndef DRAVIK_SHOW_OUTPUT_H
#define DRAVIK_SHOW_OUTPUT_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dravik.h"
#include "output_file.h"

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
  // "-" is standard output; other names are UTF-8. A regular file, or one
  // that does not exist yet, is staged (StagedFile); a device or a pipe
  // named is opened as it is. Throws OutputError, also for a terminal. A
  // pipe's buffer is enlarged where the system allows.
  static Output Open(const std::string& name);
  // A file or pipe handle the host holds, adopted as it is ("the output" in
  // messages). On Linux, where a handle does not tell its kind, it is
  // written as a device is: never cut back to whole frames.
  static Output Adopt(HANDLE handle);

  // The handle for the writer's opening; the writer closes it.
  HANDLE Handle() const { return handle_; }
  // "standard output" or the file name, for messages.
  const std::string& Name() const { return name_; }
  OutputKind Kind() const { return kind_; }
  // A file is cut to its first `bytes` since opening; other outputs are
  // left alone. The last error stays as it was.
  void CutTo(int64_t bytes) const;

  // Once the writer has closed the handle: a staged file takes its name
  // (nothing to do for other outputs). The text says what went wrong. An
  // output never committed removes its temporary file.
  std::optional<std::string> Commit();
  // For a failure's message: "; show.y4m is left as it was" or "; show.y4m
  // was not made" for a staged file, nothing for other outputs.
  std::string FailureNote() const;

 private:
  HANDLE handle_ = nullptr;
  std::string name_;
  OutputKind kind_ = OutputKind::kFile;
#ifndef _WIN32
  int fd_ = -1;
#endif
  std::optional<int64_t> start_;
  std::optional<StagedFile> staged_;
};

// Whether standard output is a terminal (a console on Windows), which no
// stream is written to.
bool StandardOutputIsTerminal();

// Whether the output of this name is a terminal (/dev/tty; CON or CONOUT$
// on Windows). Pipes and devices of Windows' device namespace (\\.\pipe\NAME)
// are not opened to tell.
bool OutputIsTerminal(const std::string& name);

// The device a name stands for in every folder of Windows (CON, NUL, COM1,
// with any extension), upper case; empty for others and on Linux.
std::string ReservedDeviceName(const std::string& name);

// Whether the name is in Windows' device namespace (\\.\NAME): a pipe or a
// device, written as it is and never probed (false on Linux).
bool InDeviceNamespace(const std::string& name);

// The bytes free to this process on the disk that `output` goes to: the
// folder of a file name, or standard output when it is a file ("-"); none
// when it cannot be told or the output is no file.
std::optional<uint64_t> FreeBytesFor(const std::string& output);

// A handle whose writes go nowhere (the null device); null when it cannot be
// had.
HANDLE DiscardingHandle();

// The input that names the same file as `output` however it is named
// (links, another spelling of the path), if one does; none when `output`
// does not exist yet or is "-".
std::optional<std::string> InputAtOutput(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace dravik::show

#endif
