# shellcheck shell=sh
# What the end-to-end benchmarks here share; each sources it after `set -eu`
# and sets runs, the runs per case, for best.
root=$(cd "$(dirname "$0")/../.." && pwd)

# Sets dravik to the program to time, as an absolute path: $1, or
# build/linux-bench/bin/dravik when $1 is empty.
find_dravik() {
    dravik=${1:-$root/build/linux-bench/bin/dravik}
    if [ ! -x "$dravik" ]; then
        echo "no program at $dravik: build it first (cmake --build --preset linux-bench)" >&2
        exit 1
    fi
    dravik=$(cd "$(dirname "$dravik")" && pwd)/$(basename "$dravik")
}

# Ends the run with message when the program $1 is not installed.
need() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "$2" >&2
        exit 1
    fi
}

# Moves into BENCH_DIR, made when missing, or into a new temporary folder.
enter_work() {
    work=${BENCH_DIR:-$(mktemp -d)}
    mkdir -p "$work"
    cd "$work"
}

# photo0.jpg to photo9.jpg, photo-like pictures: a fractal scene with film
# grain, a different one each. With "keep", pictures already there are kept.
make_photos() {
    for i in 0 1 2 3 4 5 6 7 8 9; do
        [ "${1:-}" = keep ] && [ -f "photo$i.jpg" ] && continue
        ffmpeg -v error -y -f lavfi -i "mandelbrot=size=1920x1080:start_scale=$((i + 2)):start_x=-0.7$i" \
            -vf "noise=alls=6:allf=t,eq=saturation=1.3" -frames:v 1 -q:v 3 "photo$i.jpg"
    done
}

# Wall time of one run of a shell command, in seconds.
timed() {
    start=$(date +%s.%N)
    sh -c "$1"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

# The lower of two times; the second may be empty.
lower() { awk -v t="$1" -v b="$2" 'BEGIN { if (b == "" || t < b) b = t; print b }'; }

# Best wall time of $runs runs of a shell command, in seconds.
best() {
    best_time=
    n=0
    while [ $n -lt "$runs" ]; do
        this=$(timed "$1")
        best_time=$(lower "$this" "$best_time")
        n=$((n + 1))
    done
    echo "$best_time"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The frames of a stream file.
frames() { ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
