/* dravik_common.h: what every public header of the library shares, in one
   place: the export macro and the calling convention of its C functions.

   DRAVIK_API marks what the library exports. The build sets DRAVIK_BUILDING
   while it compiles the library; a host that links the static library (the
   library's own tests) defines DRAVIK_STATIC; other hosts define neither.
   Hidden visibility is the default on Linux, so only what DRAVIK_API marks
   leaves the shared library; the DLL exports what it marks.

   DRAVIK_CALL is the calling convention of every C function of the
   library (the C door and the display converters): __cdecl on Windows, also
   for 32-bit hosts whose default is another, nothing elsewhere. */
#ifndef DRAVIK_COMMON_H
#define DRAVIK_COMMON_H

#if defined(DRAVIK_STATIC)
#  define DRAVIK_API
#elif defined(_WIN32)
#  if defined(DRAVIK_BUILDING)
#    define DRAVIK_API __declspec(dllexport)
#  else
#    define DRAVIK_API __declspec(dllimport)
#  endif
#else
#  define DRAVIK_API __attribute__((visibility("default")))
#endif

#if defined(_WIN32)
#  define DRAVIK_CALL __cdecl
#else
#  define DRAVIK_CALL
#endif

#endif /* DRAVIK_COMMON_H */
