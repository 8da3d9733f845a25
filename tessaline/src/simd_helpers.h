// Scalar helpers shared by the SIMD rows. They have internal linkage, so
// each row file keeps the copy built for its own instruction set.
#ifndef TESSALINE_SIMD_HELPERS_H
#define TESSALINE_SIMD_HELPERS_H

#include <cstdint>

namespace tessaline {
namespace {

// Two 16-bit multipliers in one 32-bit lane, low first, as pmaddwd takes them.
constexpr int32_t WordPair(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFFu));
}

// A 3-byte value repeated, as the 64-bit words of bytes 0..7, 8..15 and
// 16..23 of the repetition (byte i is value[i % 3]); bytes 24..31 repeat
// the first word.
struct PatternWords {
  uint64_t word[3];
};

inline PatternWords RepeatedPattern(const uint8_t value[3]) {
  const uint64_t v = value[0] | (value[1] << 8) | (static_cast<uint64_t>(value[2]) << 16);
  return {{v | (v << 24) | (v << 48),                     // a b c a b c a b
           (v >> 16) | (v << 8) | (v << 32) | (v << 56),  // c a b c a b c a
           (v >> 8) | (v << 16) | (v << 40)}};            // b c a b c a b c
}

}  // namespace

}  // namespace tessaline

#endif
