#!/bin/sh
# Installs everything the builds, the tests and the demo need (Debian 12).
#   scripts/setup.sh --bench   also the libraries and tools the benchmarks compare with
set -eu
extra=""
if [ "${1:-}" = --bench ]; then
    extra="libyuv-dev libpixman-1-dev gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good"
fi
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi
echo "setup: reading the package lists"
$SUDO apt-get update -qq
echo "setup: installing the build, test and demo packages (a fresh machine fetches several hundred)"
status=$(mktemp)
{ $SUDO apt-get install -y --no-install-recommends -o Dpkg::Progress-Fancy=0 -o APT::Status-Fd=1 \
    cmake ninja-build g++ clang clang-format libclang-rt-14-dev git ca-certificates \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64 \
    libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev libheif-dev \
    libavformat-dev libavcodec-dev libswresample-dev libavutil-dev \
    libass-dev fonts-dejavu-core fonts-wqy-zenhei fonts-lohit-deva \
    dvdauthor libimage-exiftool-perl \
    libopencv-dev opencv-data python3-imageio \
    ffmpeg mjpegtools valgrind \
    dpkg-dev file unzip llvm lld pkg-config \
    python3-numpy python3-pip python3-pytest python3-setuptools python3-venv python3-wheel \
    $extra || echo $? >"$status"; } |
    awk -F: '/^pmstatus/ { p = int($3); if (p >= next_p) { printf "setup: %d %%\n", p; next_p = p + 10 } }'
failed=$(cat "$status")
rm -f "$status"
if [ -n "$failed" ]; then
    echo "setup: apt-get install failed (exit status $failed)" >&2
    exit 1
fi
echo "setup: done"
