#!/bin/sh
# Runs one Windows program under Wine:  wine-emulator.sh [--win64] STATE PROGRAM [ARGS...]
# Without --win64 the prefix is 32-bit; with it, 64-bit (run by the 64-bit
# loader, which Debian keeps off the PATH).
# STATE is a folder in the build tree holding the Wine prefix, its HOME and the
# folders behind the test drives. Programs run in parallel share one wineserver;
# it is started (and the prefix booted) with its standard streams on /dev/null,
# so no helper process keeps a test's output open, and it exits by itself a few
# seconds after the last program.
set -eu
export WINEARCH=win32
loader=wine
if [ "${1:-}" = --win64 ]; then
    shift
    export WINEARCH=win64
    export WINELOADER=/usr/lib/wine/wine64
    export WINESERVER=/usr/lib/wine/wineserver64
    loader=$WINELOADER
fi
state=$1
shift

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
# No Mono or Gecko prompt, no menu entries written outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$state/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME DISPLAY WAYLAND_DISPLAY
# Folders that the drive links P: and D: point to; tests create and remove them.
export DRAVIK_WINE_DRIVES="$state/drives"
# Written once the prefix has booted completely.
ready="$state/ready"

mkdir -p "$state" "$HOME" "$DRAVIK_WINE_DRIVES"
(
  if ! flock -w 120 9; then
    echo "wine-emulator: timed out waiting for $state/lock" >&2
    exit 1
  fi
  # A prefix whose first boot never finished (interrupted, timed out) is
  # made anew.
  if [ ! -e "$ready" ]; then
    "${WINESERVER:-wineserver}" -k </dev/null >/dev/null 2>&1 9>&- || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
  fi
  # Status 2: a server for this prefix runs already (and booted the prefix).
  if "${WINESERVER:-wineserver}" -p5 </dev/null >/dev/null 2>&1 9>&-; then
    if ! timeout 100 "$loader" wineboot </dev/null >/dev/null 2>&1 9>&-; then
      echo "wine-emulator: wineboot failed in $WINEPREFIX" >&2
      exit 1
    fi
    ln -sfn "$DRAVIK_WINE_DRIVES/p" "$WINEPREFIX/dosdevices/p:"
    ln -sfn "$DRAVIK_WINE_DRIVES/d" "$WINEPREFIX/dosdevices/d:"
    touch "$ready"
  fi
) 9>"$state/lock"

exec "$loader" "$@"
