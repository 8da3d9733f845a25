#!/bin/sh
# The first command on a fresh machine: installs the packages, builds the
# linux preset, turns the sample pictures into a stream and checks it.
#   DRAVIK_SKIP_SETUP=1   the packages are installed already
#   DRAVIK_BUILD_DIR=DIR  build there instead of build/linux
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${DRAVIK_BUILD_DIR:-build/linux}
stream=$build/demo.y4m

if [ "${DRAVIK_SKIP_SETUP:-0}" != 1 ]; then
    scripts/setup.sh
fi
cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" --target dravik_cli -j 8

# 2 + 3 + 2 + 2 seconds at 25 frames per second.
"$build/bin/dravik" --pal -d 2 --background '#102030' -o "$stream" \
    samples/harbour.jpg samples/lighthouse.jpg@3 samples/badge.png samples/tiles.bmp
echo "demo: wrote $stream"

if command -v ffprobe >/dev/null 2>&1; then
    found=$(ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$stream")
    echo "demo: ffprobe reads width,height,rate,frames = $found"
    if [ "$found" != "720,576,25/1,225" ]; then
        echo "demo: expected 720,576,25/1,225" >&2
        exit 1
    fi
    echo "demo: the stream is as expected"
else
    echo "demo: ffprobe is not installed; the stream was not checked"
fi
