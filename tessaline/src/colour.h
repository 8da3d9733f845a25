// BT.601 studio-range coefficients in 15-bit fixed point (x 32768 / 255).
#ifndef TESSALINE_COLOUR_H
#define TESSALINE_COLOUR_H

namespace tessaline {

constexpr int kColourShift = 15;

constexpr int kYR = 8414, kYG = 16519, kYB = 3208;
constexpr int kUR = -4857, kUG = -9535, kUB = 14392;
constexpr int kVR = 14392, kVG = -12052, kVB = -2340;

// Y from one pixel: offset 16, rounded.
constexpr int kYBias = (16 << kColourShift) + (1 << (kColourShift - 1));

// Cb and Cr from the sum of four pixels (a 2 x 2 block, pixels of a smaller
// block counted twice or four times): offset 128, mean and rounding folded in.
constexpr int kChromaShift = kColourShift + 2;
constexpr int kChromaBias = (128 << kChromaShift) + (1 << (kChromaShift - 1));

}  // namespace tessaline

#endif
