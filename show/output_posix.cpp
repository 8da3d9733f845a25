/*
 * Opens the show's output on POSIX systems and answers questions about outputs by name. Open gets
 * a descriptor from standard output, a staged temporary file or the name itself, and wraps it in a
 * handle. It then records the kind and the starting offset, which CutTo needs to trim a file
 * without touching what stood before the stream.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "error_text.h"
#include "output.h"

namespace dravik::show {
namespace {

// The largest pipe buffer an unprivileged process may ask for by default.
constexpr int kPipeBufferBytes = 1 << 20;

// Where the stream starts in a file: its end when writes are appended
// (">>"), else its position.
std::optional<int64_t> StartInFile(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const int flags = fcntl(fd, F_GETFL);
  // With O_APPEND each write lands at the end whatever the position says, so the present size is
  // the true start.
  if (flags >= 0 && (flags & O_APPEND) != 0) return info.st_size;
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

// Fewer, larger writes reach the reader; a size the system refuses leaves
// the buffer as it was.
void EnlargePipe(int fd) {
#ifdef F_SETPIPE_SZ
  // Tries 1 MiB, 512 KiB, 256 KiB and 128 KiB, and stops at the first size granted. 64 KiB is the
  // usual Linux default, so asking for it would gain nothing.
  for (int bytes = kPipeBufferBytes; bytes > (64 << 10); bytes /= 2) {
    if (fcntl(fd, F_SETPIPE_SZ, bytes) >= 0) return;
  }
#else
  (void)fd;
#endif
}

}  // namespace

Output Output::Open(const std::string& name) {
  Output output;
  // Names of standard output are standard output as the shell opened it:
  // reopened, a file the shell appends to would be truncated.
  if (name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1") {
    if (isatty(STDOUT_FILENO)) {
      throw OutputError("standard output is a terminal: give -o FILE or send the stream to a pipe");
    }
    output.fd_ = STDOUT_FILENO;
    output.name_ = "standard output";
  } else {
    if (StagedFile::Stages(name)) {
      output.staged_.emplace(StagedFile::Create(name));
      // No O_CREAT here: Create has already made the file. If the open fails, the throw below
      // destroys output, and its staged file is removed with it.
      output.fd_ = ::open(output.staged_->Path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
      output.fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (output.fd_ < 0) throw OutputError(name + ": " + std::strerror(errno));
    output.name_ = name;
  }
  output.handle_ = DravikHandleFromFd(output.fd_);
  if (output.handle_ == nullptr) {
    // The text is taken before close, which could change the error. Standard output belongs to the
    // process and stays open.
    const std::string reason = LastErrorText();
    if (output.fd_ != STDOUT_FILENO) close(output.fd_);
    throw OutputError(output.name_ + ": " + reason);
  }
  output.kind_ = KindOf(output.fd_);
  if (output.kind_ == OutputKind::kPipe) EnlargePipe(output.fd_);
  output.start_ = StartInFile(output.fd_);
  return output;
}

Output Output::Adopt(HANDLE handle) {
  Output output;
  output.handle_ = handle;
  output.name_ = "the output";
  // The descriptor is the handle's own: its kind is not told, and it is
  // never cut.
  output.kind_ = OutputKind::kDevice;
  return output;
}

void Output::CutTo(int64_t bytes) const {
  if (kind_ != OutputKind::kFile || !start_) return;
  const DWORD error = GetLastError();
  const int savedErrno = errno;
  // With a start of 100 and 50 bytes to keep, the file is cut to 150. The position would otherwise
  // stay past the new end, and a later write would leave a gap of zeros.
  if (ftruncate(fd_, static_cast<off_t>(*start_ + bytes)) == 0) lseek(fd_, 0, SEEK_END);
  errno = savedErrno;
  SetLastError(error);
}

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) != 0;
}

bool OutputIsTerminal(const std::string& name) {
  // Without O_NONBLOCK, opening a named pipe that has no reader would wait for one. O_NOCTTY keeps
  // a terminal from becoming the controlling one, and without O_CREAT a missing file is not made.
  const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = isatty(fd) != 0;
  close(fd);
  return terminal;
}

bool InDeviceNamespace(const std::string&) {
  return false;
}

std::string ReservedDeviceName(const std::string&) {
  return std::string();
}

std::optional<uint64_t> FreeBytesFor(const std::string& output) {
  struct statvfs disk;
  if (output == "-") {
    struct stat info;
    if (fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode) || fstatvfs(STDOUT_FILENO, &disk) != 0) {
      return std::nullopt;
    }
  } else {
    struct stat info;
    if (stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return std::nullopt;
    // "out/show.y4m" asks about "out/", a bare "show.y4m" about ".": the file itself need not
    // exist yet.
    const size_t slash = output.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : output.substr(0, slash + 1);
    if (statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  }
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes.
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

HANDLE DiscardingHandle() {
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  HANDLE handle = DravikHandleFromFd(fd);
  if (handle == nullptr) close(fd);
  return handle;
}

std::optional<std::string> InputAtOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat target;
  if (output == "-" || stat(output.c_str(), &target) != 0) return std::nullopt;
  for (const std::string& input : inputs) {
    struct stat info;
    // An inode number is unique only within its device, so both must match. Inputs that cannot be
    // examined are passed over.
    if (stat(input.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
      return input;
    }
  }
  return std::nullopt;
}

}  // namespace dravik::show
