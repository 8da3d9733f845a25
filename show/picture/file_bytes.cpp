#include "file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "picture.h"
#ifdef _WIN32
#  include "show/wide_text.h"
#endif

namespace dravik::show {
namespace {

constexpr size_t kMaxFileBytes = size_t{1} << 30;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

}  // namespace

std::vector<unsigned char> ReadFileBytes(const std::string& path,
                                         const std::function<void(uint64_t bytes)>& makeRoom) {
#ifdef _WIN32
  std::unique_ptr<FILE, FileCloser> file(_wfopen(WideFromUtf8(path).c_str(), L"rb"));
#else
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
  if (!file) throw PictureError(std::strerror(errno));
  std::vector<unsigned char> bytes;
  if (makeRoom && std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file.get());
    if (size > 0) makeRoom(static_cast<uint64_t>(size));
    std::rewind(file.get());
  }
  unsigned char block[1 << 16];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file.get());
    if (got == 0) break;
    if (bytes.size() + got > kMaxFileBytes) throw PictureError("the file is larger than 1 GiB");
    try {
      bytes.insert(bytes.end(), block, block + got);
    } catch (const std::bad_alloc&) {
      throw PictureMemoryError("not enough memory to read the file");
    }
  }
  if (std::ferror(file.get())) throw PictureError(std::strerror(errno));
  return bytes;
}

}  // namespace dravik::show
