// Constants shared by the SIMD rows. Only data lives here, so every row file
// may include it whatever instruction set it is compiled for.
#ifndef TESSALINE_SIMD_CONSTANTS_H
#define TESSALINE_SIMD_CONSTANTS_H

#include <cstdint>

namespace tessaline {

// Two 16-bit multipliers in one 32-bit lane, low first, as pmaddwd takes them.
constexpr int32_t WordPair(int low, int high) {
  return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                              (static_cast<uint32_t>(low) & 0xFFFFu));
}

// Byte masks over 96 bytes of pixels that start at a pixel: 0xFF on the bytes
// that take the byte two places on (byte 0 of a pixel) or two places back
// (byte 2) when bytes 0 and 2 exchange.
struct SwapMasks {
  alignas(32) uint8_t ahead[96];
  alignas(32) uint8_t behind[96];
};

constexpr SwapMasks MakeSwapMasks() {
  SwapMasks masks{};
  for (int i = 0; i < 96; ++i) {
    masks.ahead[i] = i % 3 == 0 ? 0xFF : 0;
    masks.behind[i] = i % 3 == 2 ? 0xFF : 0;
  }
  return masks;
}

constexpr SwapMasks kSwapMasks = MakeSwapMasks();

}  // namespace tessaline

#endif
