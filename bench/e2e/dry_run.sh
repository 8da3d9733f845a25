#!/bin/sh
# The dry run of a folder of 1000 photo-like 1920x1080 JPEGs (compare.sh's ten
# pictures, a hundred copies each) on a warm disk: dravik --dry-run, and in
# the same run cat reading every file whole (what any reader of the pixels
# needs at least).
#   dry_run.sh [DRAVIK]     DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder (default: a new temporary one); BENCH_RUNS the
# runs per case (default 5, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-5}
need ffmpeg "ffmpeg is needed (scripts/setup.sh --bench installs it)"
enter_work

make_photos keep
mkdir -p thousand
for i in 0 1 2 3 4 5 6 7 8 9; do
    n=0
    while [ $n -lt 100 ]; do
        [ -f "thousand/p$i-$n.jpg" ] || cp "photo$i.jpg" "thousand/p$i-$n.jpg"
        n=$((n + 1))
    done
done
dry_cmd="'$dravik' --pal --dry-run thousand > /dev/null"
cat_cmd="cat thousand/*.jpg > /dev/null"
sh -c "$dry_cmd"
sh -c "$cat_cmd"

dry_best= cat_best=
round=0
while [ $round -lt "$runs" ]; do
    dry_best=$(lower "$(timed "$dry_cmd")" "$dry_best")
    cat_best=$(lower "$(timed "$cat_cmd")" "$cat_best")
    round=$((round + 1))
done
echo "1000 pictures, best of $runs runs:"
echo "  dravik --dry-run  $dry_best s"
echo "  cat of the files  $cat_best s"
awk -v d="$dry_best" -v c="$cat_best" 'BEGIN { printf "  dry run / cat: %.2f\n", d / c }'
