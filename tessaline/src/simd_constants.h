// Constants and scalar helpers shared by the SIMD rows. The helpers have
// internal linkage, so each row file keeps the copy built for its own
// instruction set.
#ifndef TESSALINE_SIMD_CONSTANTS_H
#define TESSALINE_SIMD_CONSTANTS_H

#include <cstdint>

namespace tessaline {

// Two 16-bit multipliers in one 32-bit lane, low first, as pmaddwd takes them.
constexpr int32_t WordPair(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                              (static_cast<uint32_t>(low) & 0xFFFFu));
}

// Byte masks over 48 bytes of pixels that start at a pixel: 0xFF on the bytes
// that take the byte two places on (byte 0 of a pixel) or two places back
// (byte 2) when bytes 0 and 2 exchange.
struct SwapMasks {
  alignas(16) uint8_t ahead[48];
  alignas(16) uint8_t behind[48];
};

constexpr SwapMasks MakeSwapMasks() {
  SwapMasks masks{};
  for (int i = 0; i < 48; ++i) {
    masks.ahead[i] = i % 3 == 0 ? 0xFF : 0;
    masks.behind[i] = i % 3 == 2 ? 0xFF : 0;
  }
  return masks;
}

constexpr SwapMasks kSwapMasks = MakeSwapMasks();

namespace {

// A 3-byte value repeated, as the 64-bit words of bytes 0..7, 8..15 and
// 16..23 of the repetition (byte i is value[i % 3]); bytes 24..31 repeat
// the first word.
struct PatternWords {
  uint64_t word[3];
};

inline PatternWords RepeatedPattern(const uint8_t value[3]) {
  const uint64_t v = value[0] | (value[1] << 8) | (static_cast<uint64_t>(value[2]) << 16);
  return {{v | (v << 24) | (v << 48),                   // a b c a b c a b
           (v >> 16) | (v << 8) | (v << 32) | (v << 56),  // c a b c a b c a
           (v >> 8) | (v << 16) | (v << 40)}};           // b c a b c a b c
}

}  // namespace

}  // namespace tessaline

#endif
