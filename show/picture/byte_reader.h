// Little- and big-endian numbers at offsets of a byte buffer, bounds-checked.
#ifndef DRAVIK_SHOW_PICTURE_BYTE_READER_H
#define DRAVIK_SHOW_PICTURE_BYTE_READER_H

#include <cstddef>
#include <cstdint>

namespace dravik::show {

class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size, bool bigEndian = false)
      : data_(data), size_(size), bigEndian_(bigEndian) {}

  size_t Size() const { return size_; }
  const unsigned char* Data() const { return data_; }
  // True when count bytes from offset lie inside the buffer.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

  // Each returns false (leaving value alone) when the bytes are not there.
  bool U16(uint64_t offset, uint32_t& value) const { return Number(offset, 2, value); }
  bool U32(uint64_t offset, uint32_t& value) const { return Number(offset, 4, value); }

 private:
  bool Number(uint64_t offset, int bytes, uint32_t& value) const {
    if (!Has(offset, bytes)) return false;
    uint32_t result = 0;
    for (int i = 0; i < bytes; ++i) {
      const int index = bigEndian_ ? i : bytes - 1 - i;
      result = (result << 8) | data_[offset + index];
    }
    value = result;
    return true;
  }

  const unsigned char* data_;
  size_t size_;
  bool bigEndian_;
};

}  // namespace dravik::show

#endif
