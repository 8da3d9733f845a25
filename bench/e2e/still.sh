#!/bin/sh
# The still path on large pictures: 10 photo-like 3000x2000 PNGs, and the
# same as JPEGs, 5 s each, reduced into 720x576 and into 1920x1080, into
# /dev/null; in the same run, taking turns, the earlier programs that
# BENCH_BEFORE names (colon-separated; each built from an earlier commit in a
# folder of its own), with the ratio of this program's time to each.
#   still.sh [DRAVIK]       DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the rounds (default 5, the best of each case is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
programs=$dravik
IFS_SAVED=$IFS
IFS=:
for program in ${BENCH_BEFORE:-}; do
    [ -x "$program" ] || { echo "no program at $program (BENCH_BEFORE)" >&2; exit 1; }
    programs="$programs:$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"
done
IFS=$IFS_SAVED
runs=${BENCH_RUNS:-5}
need ffmpeg "ffmpeg is needed to make the pictures (scripts/setup.sh --bench installs it)"
enter_work

for i in 0 1 2 3 4 5 6 7 8 9; do
    [ -f "still$i.png" ] && [ -f "still$i.jpg" ] && continue
    ffmpeg -v error -y -f lavfi -i "mandelbrot=size=3000x2000:start_scale=$((i + 2)):start_x=-0.7$i" \
        -vf "noise=alls=6:allf=t,eq=saturation=1.3" -frames:v 1 "still$i.png"
    ffmpeg -v error -y -i "still$i.png" -q:v 3 "still$i.jpg"
done

n=0
IFS=:
for program in $programs; do
    echo "program $n: $program"
    n=$((n + 1))
done
IFS=$IFS_SAVED
for size in 720x576 1920x1080; do
    for kind in png jpg; do
        args="-q --size $size -d 5 still?.$kind -o /dev/null"
        times=
        round=0
        while [ $round -lt "$runs" ]; do
            new=
            IFS=:
            set -- $times
            for program in $programs; do
                IFS=$IFS_SAVED
                new="$new${new:+:}$(lower "$(timed "'$program' $args")" "${1:-}")"
                [ $# -eq 0 ] || shift
                IFS=:
            done
            IFS=$IFS_SAVED
            times=$new
            round=$((round + 1))
        done
        IFS=:
        set -- $times
        IFS=$IFS_SAVED
        line=$(printf "%-10s %-4s program 0 %7s s" "$size" "$kind" "$1")
        now=$1
        shift
        n=1
        for t in "$@"; do
            line="$line, program $n $t s (0 / $n: $(ratio "$now" "$t") x)"
            n=$((n + 1))
        done
        echo "$line"
    done
done
echo "target: the PNG still show at most 1.2 x the program from before the reduction"
