/*
 * Loads a file, or just its start, into memory with a limit of 1 GiB. The readers of whole files
 * share Read, which opens the path, checks the file type if asked to, measures a regular file,
 * calls makeRoom and hands ReadInto a small function that does one platform read. ReadFileStart
 * has a loop of its own, since its buffer never grows. The open file belongs to a local object, so
 * it is closed on return and on a throw alike. Failures surface as picture errors carrying the
 * system's text or a fixed one.
 */
#include "file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "picture.h"
#ifdef _WIN32
#  include <sys/stat.h>

#  include "show/wide_text.h"
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace dravik::show {
namespace {

constexpr size_t kMaxFileBytes = size_t{1} << 30;
// Read at a time, asking for a cancel between.
constexpr size_t kBlockBytes = size_t{1} << 20;

// Reads into bytes until readSome(at, most) gives nothing: straight into
// them up to `expected` bytes (the size the file had when opened), growing
// them only for more (a file that grew, or a pipe).
template <typename Bytes, typename ReadSome>
void ReadInto(Bytes& bytes, uint64_t expected, const std::function<bool()>& cancelled, ReadSome readSome) {
  // Counts the bytes filled. The buffer may be longer, and the last resize cuts it down to this.
  size_t done = 0;
  try {
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(expected, kMaxFileBytes)));
    for (;;) {
      if (cancelled && cancelled()) throw PictureError("cancelled");
      if (done < bytes.size()) {
        // A short read just moves done on, and only 0 ends the loop. With full reads, a 2.5 MiB
        // file comes in blocks of 1, 1 and 0.5 MiB, and the probe below then finds its end.
        const size_t got = readSome(bytes.data() + done, std::min(kBlockBytes, bytes.size() - done));
        if (got == 0) break;
        done += got;
        continue;
      }
      // Full: whether there is more, without growing for nothing.
      unsigned char more[4096];
      const size_t got = readSome(more, sizeof more);
      if (got == 0) break;
      // Buffer sizes are clamped to the limit, so done cannot exceed it and the subtraction cannot
      // wrap. A file of exactly 1 GiB passes, as its probe gets 0 and stops before this.
      if (got > kMaxFileBytes - done) throw PictureError("the file is larger than 1 GiB");
      // Doubling keeps the copying low for long pipes: the first 4096 bytes of one bring a 1 MiB
      // buffer, and when that is full the next has 2 MiB. done + got fits after the check above,
      // so the memcpy stays inside.
      bytes.resize(std::min(std::max({2 * done, done + got, kBlockBytes}), kMaxFileBytes));
      std::memcpy(bytes.data() + done, more, got);
      done += got;
    }
  } catch (const std::bad_alloc&) {
    throw PictureMemoryError("not enough memory to read the file");
  }
  bytes.resize(done);
}

// Expects the mode of something other than a regular file: whatever is neither folder nor pipe is
// called a device.
std::string KindText(unsigned mode) {
#ifdef _WIN32
  if ((mode & _S_IFMT) == _S_IFDIR) return std::strerror(EISDIR);
  if ((mode & _S_IFMT) == _S_IFIFO) return "not a picture file but a pipe";
#else
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return "not a picture file but a pipe";
#endif
  return "not a picture file but a device";
}

#ifdef _WIN32
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

template <typename Bytes>
Bytes Read(const std::string& path, const std::function<void(uint64_t)>& makeRoom,
           const std::function<bool()>& cancelled, bool regularOnly) {
  std::unique_ptr<FILE, FileCloser> file(_wfopen(WideFromUtf8(path).c_str(), L"rb"));
  if (!file) throw PictureError(std::strerror(errno));
  if (regularOnly) {
    if (auto why = NotAPictureFile(_fileno(file.get()))) throw PictureError(*why);
  }
  // Stays 0 when no regular file's size is known, and ReadInto then starts empty and grows as data
  // comes.
  uint64_t expected = 0;
  struct _stat64 info;
  if (_fstat64(_fileno(file.get()), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG) {
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes)
      throw PictureError("the file is larger than 1 GiB");
    // Runs before the buffer is allocated, so memory it releases can serve this read. An empty
    // file does not trigger it.
    if (makeRoom && info.st_size > 0) makeRoom(static_cast<uint64_t>(info.st_size));
    expected = static_cast<uint64_t>(info.st_size);
  }
  Bytes bytes;
  ReadInto(bytes, expected, cancelled, [&](unsigned char* at, size_t most) {
    const size_t got = std::fread(at, 1, most, file.get());
    // fread returns 0 both at the end and on failure, and ferror tells them apart.
    if (got == 0 && std::ferror(file.get())) throw PictureError(std::strerror(errno));
    return got;
  });
  return bytes;
}
#else
struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

template <typename Bytes>
Bytes Read(const std::string& path, const std::function<void(uint64_t)>& makeRoom,
           const std::function<bool()>& cancelled, bool regularOnly) {
  // Without waiting for a pipe's writer; reads of a regular file never wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) throw PictureError(std::strerror(errno));
  const FdCloser closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0) throw PictureError(std::strerror(errno));
  if (regularOnly) {
    if (auto why = NotAPictureFile(fd)) throw PictureError(*why);
  }
  uint64_t expected = 0;
  if (S_ISREG(info.st_mode)) {
    if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes)
      throw PictureError("the file is larger than 1 GiB");
    if (makeRoom && info.st_size > 0) makeRoom(static_cast<uint64_t>(info.st_size));
    expected = static_cast<uint64_t>(info.st_size);
  }
  Bytes bytes;
  ReadInto(bytes, expected, cancelled, [&](unsigned char* at, size_t most) {
    for (;;) {
      const ssize_t got = ::read(fd, at, most);
      // A signal may interrupt the call before any byte arrives. That is no failure, so the read
      // is tried again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw PictureError(std::strerror(errno));
      return static_cast<size_t>(got);
    }
  });
  return bytes;
}
#endif

}  // namespace

std::optional<std::string> NotAPictureFile(int fd) {
#ifdef _WIN32
  struct _stat64 info;
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFREG) return std::nullopt;
#else
  struct stat info;
  // None is also the answer when the file's status cannot be read.
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
#endif
  return KindText(info.st_mode);
}

std::vector<unsigned char> ReadFileBytes(const std::string& path,
                                         const std::function<void(uint64_t bytes)>& makeRoom,
                                         const std::function<bool()>& cancelled) {
  return Read<std::vector<unsigned char>>(path, makeRoom, cancelled, true);
}

PixelBytes ReadPictureFileBytes(const std::string& path, const std::function<void(uint64_t bytes)>& makeRoom,
                                const std::function<bool()>& cancelled) {
  return Read<PixelBytes>(path, makeRoom, cancelled, true);
}

std::vector<unsigned char> ReadFileStart(const std::string& path, size_t maxBytes, uint64_t& fileBytes) {
#ifdef _WIN32
  std::unique_ptr<FILE, FileCloser> file(_wfopen(WideFromUtf8(path).c_str(), L"rb"));
  if (!file) throw PictureError(std::strerror(errno));
  const int fd = _fileno(file.get());
  struct _stat64 info;
  if (_fstat64(fd, &info) != 0) throw PictureError(std::strerror(errno));
#else
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw PictureError(std::strerror(errno));
  const FdCloser closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0) throw PictureError(std::strerror(errno));
#endif
  if (auto why = NotAPictureFile(fd)) throw PictureError(*why);
  fileBytes = static_cast<uint64_t>(info.st_size);
  if (fileBytes > kMaxFileBytes) throw PictureError("the file is larger than 1 GiB");
  // With maxBytes 65536, a 1000-byte file gets a buffer of 1000 and a 5 MB one 65536, while
  // fileBytes gives the full size in both cases.
  std::vector<unsigned char> bytes(static_cast<size_t>(std::min<uint64_t>(fileBytes, maxBytes)));
  size_t done = 0;
  while (done < bytes.size()) {
#ifdef _WIN32
    const size_t got = std::fread(bytes.data() + done, 1, bytes.size() - done, file.get());
    if (got == 0) {
      if (std::ferror(file.get())) throw PictureError(std::strerror(errno));
      break;
    }
#else
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw PictureError(std::strerror(errno));
    // The file has become shorter since it was measured. The resize below drops the unfilled tail.
    if (got == 0) break;
#endif
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::vector<unsigned char> ReadAnyFileBytes(const std::string& path) {
  // Passing false drops the type check and, outside Windows, the non-blocking open, so a pipe's
  // writer is waited for.
  return Read<std::vector<unsigned char>>(path, nullptr, nullptr, false);
}

}  // namespace dravik::show
