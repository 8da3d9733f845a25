// The instruction set of a row file, as a namespace. A row file defines
// exactly one of TESSALINE_ISA_C, TESSALINE_ISA_SSE2, TESSALINE_ISA_SSSE3 and
// TESSALINE_ISA_AVX2 before its first include, and is built with that level's
// flags. Every header of inline helpers includes this one and puts them in
// TESSALINE_ISA_NAMESPACE, so each file's copies carry its level in their
// names: a helper built for AVX2 can never be linked in place of the
// reference rows' copy, at any optimisation level.
#ifndef TESSALINE_ISA_H
#define TESSALINE_ISA_H

#if defined(TESSALINE_ISA_C) + defined(TESSALINE_ISA_SSE2) + defined(TESSALINE_ISA_SSSE3) + \
        defined(TESSALINE_ISA_AVX2) !=                                                      \
    1
#  error "define exactly one TESSALINE_ISA_<level> before the first include of a row file"
#endif

#if defined(TESSALINE_ISA_C)
#  define TESSALINE_ISA_NAMESPACE isa_c
#elif defined(TESSALINE_ISA_SSE2)
#  if !defined(__SSE2__)
#    error "an SSE2 row file is built without -msse2"
#  endif
#  define TESSALINE_ISA_NAMESPACE isa_sse2
#elif defined(TESSALINE_ISA_SSSE3)
#  if !defined(__SSSE3__)
#    error "an SSSE3 row file is built without -mssse3"
#  endif
#  define TESSALINE_ISA_NAMESPACE isa_ssse3
#elif defined(TESSALINE_ISA_AVX2)
#  if !defined(__AVX2__)
#    error "an AVX2 row file is built without -mavx2"
#  endif
#  define TESSALINE_ISA_NAMESPACE isa_avx2
#endif

#endif
