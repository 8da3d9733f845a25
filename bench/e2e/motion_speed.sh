#!/bin/sh
# Motion speed at 1920x1080: 10 photo-like JPEGs, --motion zoom-in on every
# picture, into /dev/null, runs taking turns and the median kept:
#   program against program   one rendering thread, DRAVIK against BEFORE (a build of an earlier commit)
#   threads                   --threads 1, 2, 3, 4, 6 and the default under taskset -c BENCH_CPUS
#   motion_speed.sh [DRAVIK [BEFORE]]   DRAVIK defaults to build/linux-bench/bin/dravik; no BEFORE: no comparison
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the runs per case (default 5); BENCH_SECONDS each picture's
# time (default 2: 500 frames); BENCH_CPUS the processors of the thread
# cases (default 0-5).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
before=
if [ -n "${2:-}" ]; then
    before=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    [ -x "$before" ] || { echo "no program at $2" >&2; exit 1; }
fi
runs=${BENCH_RUNS:-5}
seconds=${BENCH_SECONDS:-2}
cpus=${BENCH_CPUS:-0-5}
need ffmpeg "ffmpeg is needed to make the photos"
need taskset "taskset (util-linux) is needed for the thread cases"
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed" >&2; exit 1; }
enter_work
make_photos keep
frames_total=$((10 * seconds * 25))

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fps() { awk -v f="$frames_total" -v t="$1" 'BEGIN { printf "%.0f", f / t }'; }
show() {
    echo "'$1' -q --pal --size 1920x1080 -d $seconds --motion zoom-in -o /dev/null photo0.jpg photo1.jpg \
photo2.jpg photo3.jpg photo4.jpg photo5.jpg photo6.jpg photo7.jpg photo8.jpg photo9.jpg $2"
}

# Times every command given (name=command) $runs times, taking turns; prints
# "name wall cpu" lines: the medians of the wall time and of the processor
# time (user and system) in seconds.
take_turns() {
    times=$(mktemp)
    one=$(mktemp)
    n=0
    while [ $n -lt "$runs" ]; do
        for case in "$@"; do
            /usr/bin/time -f '%e %U %S' -o "$one" sh -c "${case#*=}"
            printf "%s %s\n" "${case%%=*}" "$(awk '{ printf "%s %.2f", $1, $2 + $3 }' "$one")" >>"$times"
        done
        n=$((n + 1))
    done
    for case in "$@"; do
        name=${case%%=*}
        printf "%s %s %s\n" "$name" "$(awk -v n="$name" '$1 == n { print $2 }' "$times" | median)" \
            "$(awk -v n="$name" '$1 == n { print $3 }' "$times" | median)"
    done
    rm -f "$times" "$one"
}
of() { awk -v n="$1" '$1 == n { print $2 }'; }
cpu_of() { awk -v n="$1" '$1 == n { print $3 }'; }

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
family=$(grep -m1 'cpu family' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')
model=$(grep -m1 '^model[^ ]*:' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')
echo "CPU: $cpu (family $family, model $model), $(nproc) processors; BENCH_RUNS=$runs, $frames_total frames"
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ -n "$before" ]; then
    result=$(take_turns "after=$(show "$dravik" "--threads 1")" "before=$(show "$before" "--threads 1")")
    a=$(echo "$result" | of after)
    b=$(echo "$result" | of before)
    printf "one rendering thread: before %s s (%s fps), after %s s (%s fps): %s x (target: at least 1.4)\n" \
        "$b" "$(fps "$b")" "$a" "$(fps "$a")" "$(ratio "$b" "$a")"
    bc=$(echo "$result" | cpu_of before)
    ac=$(echo "$result" | cpu_of after)
    printf "  processor time: before %s s, after %s s: %s x less\n" "$bc" "$ac" "$(ratio "$bc" "$ac")"
fi

set --
for t in 1 2 3 4 6; do set -- "$@" "t$t=taskset -c $cpus $(show "$dravik" "--threads $t")"; done
set -- "$@" "default=taskset -c $cpus $(show "$dravik" "")"
result=$(take_turns "$@")
printf "under taskset -c %s:\n" "$cpus"
best_name=
best_time=
for name in t1 t2 t3 t4 t6 default; do
    t=$(echo "$result" | of $name)
    printf "  %-8s %8s s %6s fps %8s s of processor time\n" "$name" "$t" "$(fps "$t")" "$(echo "$result" | cpu_of $name)"
    [ "$name" = default ] && continue
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
        best_name=$name best_time=$t
    fi
done
one=$(echo "$result" | of t1)
four=$(echo "$result" | of t4)
default=$(echo "$result" | of default)
echo "4 threads / 1 thread: $(ratio "$one" "$four") x (target: at least 3.2 with 6 free cores)"
echo "default / best ($best_name): $(ratio "$default" "$best_time") x the time (target: at most 1.0)"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
