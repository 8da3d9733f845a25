#!/bin/sh
# Builds and runs every test suite: the optimised Linux build, the sanitizer
# build, and the 32-bit Windows DLL under Wine. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for preset in linux linux-asan windows-x86; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
