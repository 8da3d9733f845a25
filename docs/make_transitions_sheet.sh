#!/bin/sh
# Makes docs/transitions.png: the middle frame of every named transition, in
# the order of `dravik --help`, between two of the samples, as
# `--storyboard-transitions` draws it (luma with samples/tiles.bmp as its map,
# dip through white).
#   docs/make_transitions_sheet.sh [DRAVIK]   DRAVIK: build/linux/bin/dravik
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dravik=${1:-$root/build/linux/bin/dravik}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
echo "$root/samples/harbour.jpg 1" > "$list"
i=0
for t in fade wipe-left wipe-right wipe-up wipe-down wipe-top-left wipe-top-right wipe-bottom-left \
    wipe-bottom-right barn-open-vertical barn-close-vertical barn-open-horizontal barn-close-horizontal \
    circle-open circle-close rect-open rect-close clock clock-counter blinds-horizontal blinds-vertical checker \
    dissolve dip slide-left slide-right slide-up slide-down push-left push-right push-up push-down zoom luma; do
    i=$((i + 1))
    picture=harbour.jpg
    [ $((i % 2)) = 1 ] && picture=lighthouse.jpg
    extra=
    [ "$t" = luma ] && extra="luma=$root/samples/tiles.bmp"
    echo "$root/samples/$picture 1 transition=$t $extra" >> "$list"
done
"$dravik" --size 640x360 --fps 25 --dip-colour '#FFFFFF' --storyboard "$root/docs/transitions.png" \
    --storyboard-transitions --storyboard-width 120 --list "$list"
