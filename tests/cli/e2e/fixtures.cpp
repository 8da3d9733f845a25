/*
 * Builds the end-to-end tests' input pictures in memory, saves them as files whose paths go to the
 * program, and turns the program's output into a stream or a digest to compare. RgbStoredPng lays
 * out the rows and leaves the PNG container to StoredPng, which returns bytes; they become a file
 * only through Saved. No state is kept between calls.
 */
#include "fixtures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "program.h"

namespace e2e {

testpic::Pattern Plain(testpic::Rgb colour) {
  return [colour](int, int) { return colour; };
}

std::string Saved(const std::string& name, const std::vector<unsigned char>& bytes) {
  const std::string path = TempPath(name);
  testpic::WriteFile(path, bytes);
  return path;
}

std::string PlainBmp(const std::string& name, int width, int height, testpic::Rgb colour) {
  return Saved(name, testpic::BmpFile(width, height, 24, false, Plain(colour)));
}

Stream FramedFile(const std::string& path) {
  return Stream::Framed(testpic::ReadFile(path));
}

std::vector<unsigned char> StoredPng(int width, int height, int colourType, int depth,
                                     const std::vector<unsigned char>& raw) {
  auto crc = [](const unsigned char* p, size_t n) {
    uint32_t c = ~0u;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
      // applied without a branch.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
  };
  auto be32 = [](std::vector<unsigned char>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(x >> s));
  };
  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const std::vector<unsigned char>& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    // A chunk's CRC covers its type and data but not its length, so these two are joined first.
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    be32(out, crc(typed.data(), typed.size()));
  };
  std::vector<unsigned char> header;
  be32(header, width);
  be32(header, height);
  header.insert(header.end(),
                {static_cast<unsigned char>(depth), static_cast<unsigned char>(colourType), 0, 0, 0});
  chunk("IHDR", header);
  std::vector<unsigned char> z = {0x78, 0x01};
  // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, and only
  // the second is marked as final.
  for (size_t at = 0; at < raw.size(); at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    // Deflate wants the length and its complement low byte first, unlike the big-endian numbers
    // around them.
    z.insert(z.end(), {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                       static_cast<unsigned char>(~n), static_cast<unsigned char>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
  }
  // The zlib stream ends with an Adler-32 of the raw bytes, not of the blocks.
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

std::vector<unsigned char> RgbStoredPng(int width, int height, const testpic::Pattern& pattern) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    // Filter type 0 leaves the row's bytes as they are.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const testpic::Rgb c = pattern(x, y);
      raw.insert(raw.end(), {c.r, c.g, c.b});
    }
  }
  return StoredPng(width, height, 2, 8, raw);
}
uint64_t Fnv1a(const std::vector<unsigned char>& bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char byte : bytes) h = (h ^ byte) * 0x100000001b3u;
  return h;
}

YCbCr YcbcrOf(testpic::Rgb colour) {
  return YcbcrOf(colour.r, colour.g, colour.b);
}

}  // namespace e2e
