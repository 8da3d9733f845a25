// The instruction set of a row file, as a namespace. A row file of any
// kernel family defines exactly one of SIMD_ISA_C, SIMD_ISA_SSE2,
// SIMD_ISA_SSSE3, SIMD_ISA_AVX2, SIMD_ISA_AVX512 and SIMD_ISA_AVX512VBMI
// before its first include, and is named for it (rows_c.cpp, rows_sse2.cpp,
// ..., rows_avx512vbmi.cpp), which gives it that level's flags
// (cmake/DravikSimd.cmake). Every header of inline helpers includes this one
// and puts them in SIMD_ISA_NAMESPACE, so each file's copies carry its level
// in their names: a helper built for AVX2 can never be linked in place of the
// reference rows' copy, at any optimisation level. The test isa_symbols
// checks this on every family's row files.
#ifndef SIMD_ISA_H
#define SIMD_ISA_H

#if defined(SIMD_ISA_C) + defined(SIMD_ISA_SSE2) + defined(SIMD_ISA_SSSE3) + defined(SIMD_ISA_AVX2) + \
        defined(SIMD_ISA_AVX512) + defined(SIMD_ISA_AVX512VBMI) !=                                    \
    1
#  error "define exactly one SIMD_ISA_<level> before the first include of a row file"
#endif

#if defined(SIMD_ISA_C)
#  define SIMD_ISA_NAMESPACE isa_c
#elif defined(SIMD_ISA_SSE2)
#  if !defined(__SSE2__)
#    error "an SSE2 row file is built without -msse2"
#  endif
#  define SIMD_ISA_NAMESPACE isa_sse2
#elif defined(SIMD_ISA_SSSE3)
#  if !defined(__SSSE3__)
#    error "an SSSE3 row file is built without -mssse3"
#  endif
#  define SIMD_ISA_NAMESPACE isa_ssse3
#elif defined(SIMD_ISA_AVX2)
#  if !defined(__AVX2__)
#    error "an AVX2 row file is built without -mavx2"
#  endif
#  define SIMD_ISA_NAMESPACE isa_avx2
#elif defined(SIMD_ISA_AVX512)
#  if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__)
#    error "an AVX-512 row file is built without -mavx512f -mavx512bw -mavx512vl"
#  endif
#  define SIMD_ISA_NAMESPACE isa_avx512
#elif defined(SIMD_ISA_AVX512VBMI)
#  if !defined(__AVX512VBMI__) || !defined(__AVX512BW__) || !defined(__AVX512VL__)
#    error "an AVX-512 VBMI row file is built without -mavx512vbmi -mavx512bw -mavx512vl"
#  endif
#  define SIMD_ISA_NAMESPACE isa_avx512vbmi
#endif

#endif
