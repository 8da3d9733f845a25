#!/bin/sh
# Installs everything the builds, tests, benchmarks and the demo need (Debian 12).
set -eu
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    cmake ninja-build g++ clang libclang-rt-14-dev git ca-certificates \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    g++-mingw-w64-i686-posix wine wine32:i386 \
    libjpeg62-turbo-dev libpng-dev \
    ffmpeg mjpegtools libyuv-dev libopencv-dev valgrind >/dev/null
