#!/bin/sh
# The still show of compare.sh into /dev/null against its floor: decode_floor
# (built beside the program) reading the same pictures with the same options
# at the same scales on the same threads, and doing nothing else. Both are
# timed as whole processes, taking turns; the best of each is kept.
#   floor.sh [DRAVIK]       DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the runs per case (default 9).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
floor=$(dirname "$dravik")/decode_floor
[ -x "$floor" ] || { echo "no decode_floor beside $dravik: build it (cmake --build --preset linux-bench)" >&2; exit 1; }
runs=${BENCH_RUNS:-9}
need ffmpeg "ffmpeg is needed to make the pictures (scripts/setup.sh --bench installs it)"
enter_work
make_photos keep

args="-q --pal --size 720x576 -d 5 photo?.jpg"
show_best= floor_best=
round=0
while [ $round -lt "$runs" ]; do
    show_best=$(lower "$(timed "'$dravik' $args -o /dev/null")" "$show_best")
    floor_best=$(lower "$(timed "'$floor' $args > /dev/null 2>&1")" "$floor_best")
    round=$((round + 1))
done
printf "%-34s %8s s\n" "dravik into /dev/null" "$show_best" "decoding alone (decode_floor)" "$floor_best"
echo "dravik / decoding alone: $(ratio "$show_best" "$floor_best") x (target: at most 1.3)"
