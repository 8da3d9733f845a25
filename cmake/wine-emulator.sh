#!/bin/sh
# Runs one Windows program under Wine:  wine-emulator.sh STATE PROGRAM [ARGS...]
# STATE is a folder in the build tree holding the Wine prefix, its HOME and the
# folders behind the test drives. Programs run in parallel share one wineserver;
# it is started (and the prefix booted) with its standard streams on /dev/null,
# so no helper process keeps a test's output open, and it exits by itself a few
# seconds after the last program.
set -eu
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

mkdir -p "$WINEPREFIX" "$HOME" "$DRAVIK_WINE_DRIVES"
(
  if ! flock -w 120 9; then
    echo "wine-emulator: timed out waiting for $state/lock" >&2
    exit 1
  fi
  # Status 2: a server for this prefix runs already (and booted the prefix).
  if wineserver -p5 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot </dev/null >/dev/null 2>&1 9>&-
    ln -sfn "$DRAVIK_WINE_DRIVES/p" "$WINEPREFIX/dosdevices/p:"
    ln -sfn "$DRAVIK_WINE_DRIVES/d" "$WINEPREFIX/dosdevices/d:"
  fi
) 9>"$state/lock"

exec wine "$@"
