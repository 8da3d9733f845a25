// AVX2 resize rows: the SSSE3 arithmetic on two blocks, or 32 bytes, at once.
#include <immintrin.h>

#include <cstddef>

#include "resize_rows.h"

namespace tessaline {
namespace {

constexpr int kBlendShift = kResizeBlendBits - kResizeWeightBits;

__m128i Load128(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
__m256i Load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// Samples x 128 from gathered pairs of left and right bytes and their weights.
__m256i WeighPairs(__m256i pairs, __m256i weights) {
  const __m256i rightMinusLeft = _mm256_set1_epi16(0x01FF);  // bytes -1, 1
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  __m256i difference = _mm256_slli_epi16(_mm256_maddubs_epi16(pairs, rightMinusLeft), kResizeFractionBits);
  __m256i left = _mm256_slli_epi16(_mm256_and_si256(pairs, lowBytes), kResizeFractionBits);
  return _mm256_add_epi16(left, _mm256_mulhrs_epi16(difference, weights));
}

// Blocks k and k + 1, one per lane.
__m256i HorizontalTwoBlocks(const uint8_t* src, const ResizeColumns& columns, ptrdiff_t k) {
  const int32_t* w = columns.windows + 2 * k;
  __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(src + w[0])), Load128(src + w[2]), 1);
  __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(src + w[1])), Load128(src + w[3]), 1);
  __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(a, Load256(columns.pairsA + 16 * k)),
                                  _mm256_shuffle_epi8(b, Load256(columns.pairsB + 16 * k)));
  return WeighPairs(pairs, Load256(columns.weights + 8 * k));
}

// Block k alone, in the low lane.
__m128i HorizontalBlock(const uint8_t* src, const ResizeColumns& columns, ptrdiff_t k) {
  __m128i a = Load128(src + columns.windows[2 * k]);
  __m128i b = Load128(src + columns.windows[2 * k + 1]);
  __m128i pairs = _mm_or_si128(_mm_shuffle_epi8(a, Load128(columns.pairsA + 16 * k)),
                               _mm_shuffle_epi8(b, Load128(columns.pairsB + 16 * k)));
  __m256i samples =
      WeighPairs(_mm256_castsi128_si256(pairs), _mm256_castsi128_si256(Load128(columns.weights + 8 * k)));
  return _mm256_castsi256_si128(samples);
}

void ResizeHorizontalRowAvx2(const uint8_t* src, const ResizeColumns& columns, int16_t* dst,
                             const uint8_t* upcoming) {
  // A local copy, which the stores cannot change, keeps the tables in registers.
  const ResizeColumns local = columns;
  ptrdiff_t k = 0;
  for (; k <= local.blockCount - 2; k += 2) {
    // Each step fetches the upcoming row's bytes at the same place.
    if (upcoming != nullptr) {
      _mm_prefetch(reinterpret_cast<const char*>(upcoming + local.windows[2 * k]), _MM_HINT_T0);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * k), HorizontalTwoBlocks(src, local, k));
  }
  if (k < local.blockCount) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * k), HorizontalBlock(src, local, k));
  }
  ResizeHorizontalSamples(src, columns, dst, 8 * columns.blockCount, 3 * columns.width);
}

// Sixteen samples x 128 blended from two rows with the bottom weight x 16.
__m256i Vertical16(const int16_t* top, const int16_t* bottom, __m256i weight) {
  const __m256i round = _mm256_set1_epi16(1 << (kResizeFractionBits - 1));
  __m256i t = Load256(top);
  __m256i v = _mm256_add_epi16(t, _mm256_mulhrs_epi16(_mm256_sub_epi16(Load256(bottom), t), weight));
  return _mm256_srli_epi16(_mm256_add_epi16(v, round), kResizeFractionBits);
}

// Thirty-two bytes of a vertical row.
__m256i Vertical32(const int16_t* top, const int16_t* bottom, __m256i weight) {
  __m256i bytes =
      _mm256_packus_epi16(Vertical16(top, bottom, weight), Vertical16(top + 16, bottom + 16, weight));
  return _mm256_permute4x64_epi64(bytes, 0xD8);
}

void Store32(uint8_t* dst, __m256i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), bytes);
}

void ResizeVerticalRowAvx2(const int16_t* top, const int16_t* bottom, uint8_t* dst, int fy, int count,
                           bool stream) {
  const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(fy << kBlendShift));
  if (count < 32) {
    int i = 0;
    if (count >= 16) {
      __m256i v = Vertical16(top, bottom, weight);
      __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), bytes);
      i = 16;
    }
    for (; i < count; ++i) dst[i] = ResizeVerticalSample(top[i], bottom[i], fy);
    return;
  }
  int i = 0;
  if (stream) {
    // Streaming stores need 16-byte aligned addresses; two 16-byte ones
    // combine better than one of 32 bytes on CPUs that split it anyway.
    const int misalign = static_cast<int>(reinterpret_cast<uintptr_t>(dst) & 15);
    if (misalign != 0) {
      Store32(dst, Vertical32(top, bottom, weight));
      i = 16 - misalign;
    }
    for (; i <= count - 32; i += 32) {
      __m256i bytes = Vertical32(top + i, bottom + i, weight);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(bytes));
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), _mm256_extracti128_si256(bytes, 1));
    }
    _mm_sfence();
  } else {
    for (; i <= count - 32; i += 32) Store32(dst + i, Vertical32(top + i, bottom + i, weight));
  }
  // The last 32 bytes again when count is no multiple.
  if (i < count) {
    Store32(dst + count - 32, Vertical32(top + count - 32, bottom + count - 32, weight));
  }
}

}  // namespace

void AddAvx2ResizeRows(Kernels& kernels) {
  kernels.resizeHorizontalRow = ResizeHorizontalRowAvx2;
  kernels.resizeVerticalRow = ResizeVerticalRowAvx2;
}

}  // namespace tessaline
