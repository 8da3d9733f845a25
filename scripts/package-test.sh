#!/bin/sh
# Builds the packages and uses them as a user would. Linux: the Debian package
# is installed on this machine (root, or sudo), a consumer project outside the
# tree is built against it once with find_package and once with pkg-config and
# run, the Python package is installed over it, the installed program is run,
# and the package is removed again, also on failure. Windows: the zip must hold exactly the libraries, import
# libraries, headers, CMake package and program; a consumer is built against
# the unpacked zip with MinGW, and a host of the MSVC ABI against its
# Dravik.lib, and both run under Wine, like the zipped program.
#   scripts/package-test.sh [linux] [windows-x86] ...   (default: linux and every Windows preset)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
version=$(sed -n 's/^project(Dravik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package-test: no project version in CMakeLists.txt" >&2; exit 1; }

presets=${*:-linux $(sed -n 's/.*"name": "\(windows-[a-z0-9]*\)".*/\1/p' CMakePresets.json | sort -u)}

work=$(mktemp -d)
installed=""
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
cleanup() {
    if [ -n "$installed" ]; then
        $SUDO dpkg --purge dravik >/dev/null || echo "package-test: could not remove the dravik package" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "package-test: $*" >&2
    exit 1
}

# Runs a command, showing what it printed only when it fails.
quietly() {
    if ! "$@" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        fail "failed: $*"
    fi
}

# Configures, builds and packages a preset; prints the package's path.
package() {
    quietly cmake --preset "$1"
    quietly cmake --build --preset "$1" -j "$jobs"
    rm -rf "build/$1/package"
    quietly cmake --build --preset "$1" --target package
    ls "build/$1/package/"*.$2
}

# Counts the frames of a stream as ffprobe reads them.
frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

test_linux() {
    echo "-- linux: Debian package"
    deb=$(package linux deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libjpeg62-turbo libpng16-16 libstdc++6; do
        echo "$depends" | grep -q "$needed" || fail "$deb does not depend on $needed: $depends"
    done
    dpkg-deb -x "$deb" "$work/deb"
    for file in "$work"/deb/usr/lib/lib*.so.*.* "$work/deb/usr/bin/dravik"; do
        runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
        case "$runpath" in
            '$ORIGIN' | '$ORIGIN/../lib') ;;
            *) fail "$file has the run path '$runpath'" ;;
        esac
    done
    for library in libdravik libdravik_show; do
        readelf -d "$work/deb/usr/lib/$library.so.$version" | grep -q "SONAME.*\[$library.so.${version%%.*}\]" ||
            fail "$library has no versioned SONAME"
    done

    # Before the package is installed, so nothing is found in the system's folders.
    echo "-- linux: a tree installed elsewhere"
    stage="$work/stage"
    quietly cmake --install build/linux --prefix "$stage"
    [ "$("$stage/bin/dravik" --version)" = "dravik $version" ] || fail "the moved dravik does not run"
    # The encoder module is found from the moved program too.
    "$stage/bin/dravik" -q --fps 25 --size 160x120 -d 0.2 -o "$work/stage.mp4" samples/badge.png ||
        fail "the moved dravik cannot write an MP4"
    # The program's run path reaches the libraries only; the writer finds the primitives beside itself.
    quietly cmake -S tests/consumer -B "$work/consumer-stage" -G Ninja -DCMAKE_PREFIX_PATH="$stage"
    quietly cmake --build "$work/consumer-stage"
    "$work/consumer-stage/consumer" "$work/consumer-stage/out.y4m"
    PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --exists "dravik = $version" ||
        fail "pkg-config does not find the moved dravik.pc"
    [ "$(PKG_CONFIG_PATH="$stage/lib/pkgconfig" pkg-config --variable=includedir dravik)" -ef "$stage/include" ] ||
        fail "the moved dravik.pc does not point at its own headers"
    # README's steps for a tree under $HOME/.local: pkg-config by PKG_CONFIG_PATH, the run path by -rpath.
    (
        export PKG_CONFIG_PATH="$stage/lib/pkgconfig"
        # shellcheck disable=SC2046
        cc tests/consumer/consumer_c.c $(pkg-config --cflags --libs dravik) -Wl,-rpath,"$stage/lib" \
            -o "$work/consumer-readme"
    ) || fail "README's steps for a tree under \$HOME/.local do not build a program"
    "$work/consumer-readme" "$work/consumer-readme.y4m" || fail "README's steps do not give a program that runs"

    if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
        fail "installing the package needs root or sudo"
    fi
    # One run at a time on a machine: the package is installed system-wide.
    exec 9>"${TMPDIR:-/tmp}/dravik-package-test.lock"
    flock -w 900 9 || fail "another package test holds the lock"
    if [ "$(dpkg-query -W -f '${Status}' dravik 2>/dev/null)" = "install ok installed" ]; then
        fail "a dravik package is installed already; remove it first (dpkg --purge dravik)"
    fi
    installed=yes
    $SUDO dpkg -i "$deb" >/dev/null

    for find in package pkg-config; do
        echo "-- linux: consumer with $find"
        quietly cmake -S tests/consumer -B "$work/consumer-$find" -G Ninja -DDRAVIK_CONSUMER_FIND=$find
        quietly cmake --build "$work/consumer-$find"
        if ldd "$work/consumer-$find/consumer" | grep -q "$root"; then
            fail "the consumer finds a library in the build tree"
        fi
        "$work/consumer-$find/consumer" "$work/consumer-$find/out.y4m"
        [ "$(frames "$work/consumer-$find/out.y4m")" = 3 ] || fail "ffprobe does not read 3 frames"
        "$work/consumer-$find/consumer_c" "$work/consumer-$find/out_c.y4m"
        [ "$(frames "$work/consumer-$find/out_c.y4m")" = 2 ] || fail "ffprobe does not read 2 frames"
    done

    echo "-- linux: Python package over the installed library"
    /usr/bin/python3 -m venv --system-site-packages --without-pip "$work/venv"
    cp -r python "$work/python"
    rm -rf "$work/python/build" "$work/python"/*.egg-info
    quietly env -u DRAVIK_LIBRARY "$work/venv/bin/python" -m pip install --no-cache-dir --no-build-isolation \
        --no-index "$work/python"
    (cd "$work" && env -u DRAVIK_LIBRARY PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -c '
import numpy as np, dravik, dravik._library
assert dravik._library._loaded_from == "/usr/lib/libdravik.so.0", dravik._library._loaded_from
with dravik.Writer("python.y4m", 64, 48) as writer:
    writer.append(np.zeros((48, 64, 3), np.uint8), frames=3)
show = dravik.Show(size=(64, 48), fps=25)
show.add(np.zeros((48, 64, 3), np.uint8), seconds=0.2)
show.write("python_show.y4m")
')
    [ "$(frames "$work/python.y4m")" = 3 ] || fail "the Python package did not write 3 frames"
    [ "$(frames "$work/python_show.y4m")" = 5 ] || fail "the Python show did not write 5 frames"

    echo "-- linux: installed program"
    [ "$(/usr/bin/dravik --version)" = "dravik $version" ] || fail "dravik --version does not say $version"
    /usr/bin/dravik -q --pal --size 320x240 -d 0.2 -o "$work/show.y4m" samples/harbour.jpg samples/badge.png
    [ "$(frames "$work/show.y4m")" = 10 ] || fail "the installed dravik did not write 10 frames"
    /usr/bin/dravik -q --fps 25 --size 320x240 -d 0.2 -o "$work/show.mp4" samples/harbour.jpg samples/badge.png
    [ "$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
        "$work/show.mp4")" = 10 ] || fail "the installed dravik did not encode 10 frames into an MP4"

    $SUDO dpkg --purge dravik >/dev/null
    installed=""
    [ ! -e /usr/lib/libdravik.so.0 ] || fail "removing the package left libdravik behind"
    exec 9>&-
}

test_windows() {
    preset=$1
    echo "-- $preset: zip"
    zip=$(package "$preset" zip)
    top=$(basename "$zip" .zip)
    # Every public header of the tree, and nothing but what a host needs.
    {
        for header in include/*.h; do echo "include/${header#include/}"; done
        echo include/tessaline/tessaline.h
        printf '%s\n' bin/Dravik.dll bin/tessaline.dll bin/dravik_show.dll bin/dravik.exe \
            lib/libDravik.dll.a lib/libtessaline.dll.a lib/libdravik_show.dll.a \
            lib/Dravik.lib lib/tessaline.lib lib/dravik_show.lib \
            lib/cmake/Dravik/DravikConfig.cmake lib/cmake/Dravik/DravikConfigVersion.cmake \
            lib/cmake/Dravik/DravikTargets.cmake lib/cmake/Dravik/DravikTargets-release.cmake \
            lib/pkgconfig/dravik.pc
    } | sort >"$work/expected"
    unzip -Z1 "$zip" | grep -v '/$' | sed "s|^$top/||" | sort >"$work/contents"
    diff -u "$work/expected" "$work/contents" || fail "$zip does not hold what it should (- missing, + extra)"

    unzip -q "$zip" -d "$work/$preset"
    prefix="$work/$preset/$top"
    # The build's own way to run its programs (Wine, with the prefix it keeps).
    emulator=$(cat "build/$preset/emulator.txt")
    [ "$($emulator "$prefix/bin/dravik.exe" --version | tr -d '\r')" = "dravik $version" ] ||
        fail "the zipped dravik.exe --version does not say $version"

    echo "-- $preset: consumer with find_package"
    toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "build/$preset/CMakeCache.txt")
    consumer="$work/$preset-consumer"
    quietly cmake -S tests/consumer -B "$consumer" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DDravik_DIR="$prefix/lib/cmake/Dravik" -DDRAVIK_CONSUMER_FIND=package
    quietly cmake --build "$consumer"
    cp "$prefix"/bin/*.dll "$consumer/"
    (cd "$consumer" && $emulator ./consumer.exe out.y4m && $emulator ./consumer_c.exe out_c.y4m)
    [ "$(frames "$consumer/out.y4m")" = 3 ] || fail "ffprobe does not read 3 frames"
    [ "$(frames "$consumer/out_c.y4m")" = 2 ] || fail "ffprobe does not read 2 frames"

    echo "-- $preset: MSVC-ABI host with Dravik.lib"
    case "$top" in
        *-win64) target=x86_64-pc-windows-msvc machine=i386:x86-64 exit_process=ExitProcess ;;
        *) target=i686-pc-windows-msvc machine=i386 exit_process=ExitProcess@4 ;;
    esac
    host="$work/$preset-msvc"
    mkdir -p "$host"
    printf 'LIBRARY kernel32.dll\nEXPORTS\n%s\n' "$exit_process" >"$host/kernel32.def"
    quietly llvm-dlltool -m "$machine" -k -d "$host/kernel32.def" -l "$host/kernel32.lib"
    quietly clang --target="$target" -ffreestanding -O1 -I "$prefix/include" -c tests/consumer/msvc_host.c \
        -o "$host/msvc_host.obj"
    quietly lld-link /nologo /entry:mainCRTStartup /subsystem:console /nodefaultlib "$host/msvc_host.obj" \
        "$prefix/lib/Dravik.lib" "$host/kernel32.lib" /out:"$host/msvc_host.exe"
    cp "$prefix"/bin/*.dll "$host/"
    (cd "$host" && $emulator ./msvc_host.exe) || fail "the MSVC-ABI host failed (status $?)"
    [ "$(frames "$host/msvc.y4m")" = 2 ] || fail "ffprobe does not read 2 frames"
}

for preset in $presets; do
    case "$preset" in
        linux) test_linux ;;
        windows-*) test_windows "$preset" ;;
        *) fail "unknown preset $preset" ;;
    esac
done
echo "package-test: all packages passed"
