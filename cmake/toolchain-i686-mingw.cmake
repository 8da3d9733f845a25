# 32-bit Windows with MinGW-w64 (POSIX threads); programs run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(DRAVIK_MINGW_TRIPLE i686-w64-mingw32)
set(DRAVIK_WINE_OPTIONS "")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
