// Little- and big-endian numbers at offsets of a byte buffer, bounds-checked.
#ifndef DRAVIK_CLI_PICTURE_BYTE_READER_H
#define DRAVIK_CLI_PICTURE_BYTE_READER_H

#include <cstddef>
#include <cstdint>

namespace cli {

class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size, bool big_endian = false)
      : data_(data), size_(size), big_endian_(big_endian) {}

  size_t size() const { return size_; }
  const unsigned char* data() const { return data_; }
  // True when count bytes from offset lie inside the buffer.
  bool has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

  // Each returns false (leaving value alone) when the bytes are not there.
  bool u16(uint64_t offset, uint32_t& value) const { return number(offset, 2, value); }
  bool u32(uint64_t offset, uint32_t& value) const { return number(offset, 4, value); }

 private:
  bool number(uint64_t offset, int bytes, uint32_t& value) const {
    if (!has(offset, bytes)) return false;
    uint32_t result = 0;
    for (int i = 0; i < bytes; ++i) {
      const int index = big_endian_ ? i : bytes - 1 - i;
      result = (result << 8) | data_[offset + index];
    }
    value = result;
    return true;
  }

  const unsigned char* data_;
  size_t size_;
  bool big_endian_;
};

}  // namespace cli

#endif
