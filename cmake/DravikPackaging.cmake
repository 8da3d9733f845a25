# Packages of the installed tree: a Debian package on Linux, a zip on Windows
# (cmake --build --preset <preset> --target package).
set(CPACK_PACKAGE_NAME dravik)
set(CPACK_PACKAGE_VENDOR "Dravik developers")
set(CPACK_PACKAGE_CONTACT "Dravik developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Still pictures in, an uncompressed YUV4MPEG2 stream out")
set(CPACK_PACKAGE_DESCRIPTION "A writer library that fits 24-bit pictures into frames, converts them to \
planar YCbCr 4:2:0 and writes them as a YUV4MPEG2 stream for encoders, with its primitive library, the \
headers, a CMake package and a pkg-config file, and the dravik command-line program that turns BMP, JPEG and \
PNG files into a stream or, through FFmpeg's libraries, into a finished video with music.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  # The dependencies (libjpeg-turbo, libpng, libwebp, libtiff, libheif, the C
  # and C++ runtimes, FFmpeg's libraries for the encoder module, libass and
  # fontconfig for the program's captions) come from what the installed
  # binaries link; the package's own libraries are found in its staging tree.
  # libheif is loaded at the first HEIC or AVIF picture, so it is named here;
  # its HEVC and AV1 decoders come with its own dependencies. Captions also
  # need the default font, and faces the detector's cascade.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libheif1")
  if(DRAVIK_CAPTIONS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-dejavu-core")
  endif()
  # The face detector's cascade is a file of opencv-data.
  if(DRAVIK_FINDS_FACES)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", opencv-data")
  endif()
endif()

include(CPack)

# How this build runs its programs (Wine for Windows), for scripts that run
# the packaged ones.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " dravik_emulator)
  file(WRITE ${PROJECT_BINARY_DIR}/emulator.txt "${dravik_emulator}\n")
endif()
