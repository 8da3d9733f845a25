// AVX-512 VBMI rows: the palette's pair rows without a lookup a pixel. The
// nearest-entry table holds the 64 luma cells of each chroma cell in one
// line of 64 bytes, so one load brings the entries of the four pixels of a
// chroma sample and one byte permute picks theirs; 64 columns a block, the
// last one moved back to overlap the one before (row_blocks.h).
#define SIMD_ISA_AVX512VBMI
#include "display/colour_tables.h"
#include "display/row_blocks.h"
#include "display/rows.h"
#include "simd/intrinsics.h"

namespace dravik::display {
namespace SIMD_ISA_NAMESPACE {
namespace {

void PalettePairRow(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* d0,
                    uint8_t* d1, int width) {
  const uint8_t* nearest = Palette().nearest;
  PairRowInBlocks<Format::kPalette8, 64>(y0, y1, u, v, d0, d1, width, [&](int x) {
    // Each chroma sample's line: (Cb cell x 32 + Cr cell) x 64.
    const __m512i top = _mm512_set1_epi16(0xF8);
    const __m512i cb = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + x / 2)));
    const __m512i cr = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + x / 2)));
    alignas(64) uint16_t lines[32];
    _mm512_store_si512(lines, _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(cb, top), 8),
                                              _mm512_slli_epi16(_mm512_and_si512(cr, top), 3)));
    // The luma cells of columns 0-31 (a) and 32-63 (b) of both rows, the
    // top row in the low half; the permute reads the low 6 bits of a byte.
    const auto cells = [&](int o) {
      const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + x + o));
      const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1 + x + o));
      return _mm512_srli_epi16(_mm512_inserti64x4(_mm512_castsi256_si512(top), bottom, 1), 2);
    };
    const __m512i a = cells(0), b = cells(32);
    // Four chains of permutes into disjoint columns, so that they overlap.
    __m512i ea[4], eb[4];
    for (int c = 0; c < 4; ++c) ea[c] = eb[c] = _mm512_setzero_si512();
    for (int k = 0; k < 16; ++k) {
      // Columns 2k and 2k + 1 of both rows.
      const __mmask64 columns = (3ull << (2 * k)) | (3ull << (32 + 2 * k));
      ea[k & 3] = _mm512_mask_permutexvar_epi8(ea[k & 3], columns, a, _mm512_load_si512(nearest + lines[k]));
      eb[k & 3] =
          _mm512_mask_permutexvar_epi8(eb[k & 3], columns, b, _mm512_load_si512(nearest + lines[16 + k]));
    }
    const __m512i first = _mm512_or_si512(_mm512_or_si512(ea[0], ea[1]), _mm512_or_si512(ea[2], ea[3]));
    const __m512i second = _mm512_or_si512(_mm512_or_si512(eb[0], eb[1]), _mm512_or_si512(eb[2], eb[3]));
    const auto store = [](uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); };
    store(d0 + x, _mm512_castsi512_si256(first));
    store(d1 + x, _mm512_extracti64x4_epi64(first, 1));
    store(d0 + x + 32, _mm512_castsi512_si256(second));
    store(d1 + x + 32, _mm512_extracti64x4_epi64(second, 1));
  });
}

}  // namespace
}  // namespace SIMD_ISA_NAMESPACE

void AddAvx512VbmiRows(Rows& rows) {
  using namespace SIMD_ISA_NAMESPACE;
  rows.pair[static_cast<int>(Format::kPalette8)] = PalettePairRow;
}

}  // namespace dravik::display
