#!/bin/sh
# Builds and runs every test suite: the optimised Linux build (and the writer
# and host unit suites once more under Valgrind), the sanitizer build (its
# LeakSanitizer checks every suite for leaks), the 32-bit Windows DLL under
# Wine and the 64-bit one under 64-bit Wine, the Python package's suite, the
# packages (installed and used as a user would), and a short run of every
# fuzz target. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The packages stage installs the package it builds and removes it again; a
# dravik package installed before would make it fail after all the builds.
if [ "$(dpkg-query -W -f '${Status}' dravik 2>/dev/null)" = "install ok installed" ]; then
    echo "test: a dravik package is installed already, and the packages stage (after every build) installs" >&2
    echo "test: and removes its own: remove it first (dpkg --purge dravik), then run the tests again" >&2
    exit 1
fi

echo "== format"
./scripts/check-format.sh

for preset in linux linux-asan windows-x86 windows-x64; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
    if [ "$preset" = linux ]; then
        ./scripts/valgrind.sh
    fi
done

echo "== python"
./scripts/python-test.sh

echo "== packages"
./scripts/package-test.sh

echo "== fuzz"
FUZZ_SECONDS=${FUZZ_SECONDS:-8} ./scripts/fuzz.sh
