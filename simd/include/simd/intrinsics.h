// The x86 intrinsics of a row file's instruction set, for every kernel
// family: include this in place of <immintrin.h> and its kin.
#ifndef SIMD_INTRINSICS_H
#define SIMD_INTRINSICS_H

#include "simd/isa.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif
#if defined(__SSSE3__)
#  include <tmmintrin.h>
#endif
#if defined(__AVX2__) || defined(__AVX512F__)
// GCC 12 starts many AVX-512 intrinsics from a vector it leaves undefined on
// purpose, and warns of it where they are inlined; the warning points into
// the header, so it is silenced there alone.
#  if defined(__GNUC__) && !defined(__clang__)
#    pragma GCC diagnostic push
#    pragma GCC diagnostic ignored "-Wuninitialized"
#    pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#  endif
#  include <immintrin.h>
#  if defined(__GNUC__) && !defined(__clang__)
#    pragma GCC diagnostic pop
#  endif
#endif

#endif
