#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "error_text.h"

namespace dravik::show {
namespace {

std::optional<int64_t> FilePosition(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0) return std::nullopt;
  return offset;
}

OutputKind KindOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return OutputKind::kDevice;
  if (S_ISREG(info.st_mode)) return OutputKind::kFile;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return OutputKind::kPipe;
  return OutputKind::kDevice;
}

}  // namespace

Output Output::Open(const std::string& name) {
  Output output;
  if (name == "-") {
    if (isatty(STDOUT_FILENO)) {
      throw OutputError("standard output is a terminal: give -o FILE or send the stream to a pipe");
    }
    output.fd_ = STDOUT_FILENO;
    output.name_ = "standard output";
  } else {
    output.fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output.fd_ < 0) throw OutputError(name + ": " + std::strerror(errno));
    output.name_ = name;
  }
  output.handle_ = DravikHandleFromFd(output.fd_);
  if (output.handle_ == nullptr) {
    const std::string reason = LastErrorText();
    if (output.fd_ != STDOUT_FILENO) close(output.fd_);
    throw OutputError(output.name_ + ": " + reason);
  }
  output.kind_ = KindOf(output.fd_);
  output.start_ = FilePosition(output.fd_);
  return output;
}

std::optional<int64_t> Output::BytesWritten() const {
  const std::optional<int64_t> now = FilePosition(fd_);
  if (!now || !start_) return std::nullopt;
  return *now - *start_;
}

}  // namespace dravik::show
