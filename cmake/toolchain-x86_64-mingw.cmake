# 64-bit Windows with MinGW-w64 (POSIX threads); programs run under 64-bit
# Wine, with a 64-bit prefix of its own kept in the build tree.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(DRAVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(DRAVIK_WINE_OPTIONS --win64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
