#!/bin/sh
# End to end: 10 photo-like 1920x1080 JPEGs, 5 s each at 25 fps, letterboxed
# into 720x576, by dravik and by ffmpeg (concat demuxer, scale and pad), into
# /dev/null and into a file; and cat copying a stream of the same size.
#   compare.sh [DRAVIK]     DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures and streams (default: a new
# temporary one); BENCH_RUNS the runs per case (default 5, the best is kept).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
dravik=${1:-$root/build/linux-bench/bin/dravik}
runs=${BENCH_RUNS:-5}
if [ ! -x "$dravik" ]; then
    echo "no program at $dravik: build it first (cmake --build --preset linux-bench)" >&2
    exit 1
fi
dravik=$(cd "$(dirname "$dravik")" && pwd)/$(basename "$dravik")
if ! command -v ffmpeg >/dev/null 2>&1; then
    echo "ffmpeg is needed to make the photos (and for the comparison)" >&2
    exit 1
fi
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"

# Photo-like pictures: a fractal scene with film grain, a different one each.
list=concat.txt
: >"$list"
for i in 0 1 2 3 4 5 6 7 8 9; do
    ffmpeg -v error -y -f lavfi -i "mandelbrot=size=1920x1080:start_scale=$((i + 2)):start_x=-0.7$i" \
        -vf "noise=alls=6:allf=t,eq=saturation=1.3" -frames:v 1 -q:v 3 "photo$i.jpg"
    printf "file 'photo%d.jpg'\nduration 5\n" "$i" >>"$list"
done
echo "file 'photo9.jpg'" >>"$list"  # the concat demuxer takes the last duration from a repeated entry

# Best wall time of $runs runs of a shell command, in seconds.
best() {
    best_time=
    n=0
    while [ $n -lt "$runs" ]; do
        start=$(date +%s.%N)
        sh -c "$1"
        end=$(date +%s.%N)
        best_time=$(awk -v s="$start" -v e="$end" -v b="$best_time" \
            'BEGIN { t = e - s; if (b == "" || t < b) b = t; printf "%.3f", b }')
        n=$((n + 1))
    done
    echo "$best_time"
}

filters="scale=720:576:force_original_aspect_ratio=decrease,pad=720:576:(ow-iw)/2:(oh-ih)/2,fps=25,format=yuv420p"
ffmpeg_cmd="ffmpeg -v error -y -f concat -safe 0 -i $list -vf '$filters' -frames:v 1250 -f yuv4mpegpipe"
dravik_cmd="'$dravik' -q --pal --size 720x576 -d 5 photo?.jpg"

dravik_null=$(best "$dravik_cmd -o /dev/null")
dravik_file=$(best "$dravik_cmd -o dravik.y4m")
ffmpeg_null=$(best "$ffmpeg_cmd /dev/null")
ffmpeg_file=$(best "$ffmpeg_cmd ffmpeg.y4m")
cat_file=$(best "cat dravik.y4m > copy.y4m")

frames() { ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
echo "stream: $(stat -c %s dravik.y4m) bytes, $(frames dravik.y4m) frames (ffmpeg's: $(frames ffmpeg.y4m) frames)"
printf "%-28s %8s s\n" "dravik into /dev/null" "$dravik_null" "ffmpeg into /dev/null" "$ffmpeg_null" \
    "dravik into a file" "$dravik_file" "ffmpeg into a file" "$ffmpeg_file" "cat, same size, into a file" "$cat_file"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ffmpeg / dravik into /dev/null: $(ratio "$ffmpeg_null" "$dravik_null") x (target: at least 4)"
echo "ffmpeg / dravik into a file:    $(ratio "$ffmpeg_file" "$dravik_file") x"
echo "dravik / cat into a file:       $(ratio "$dravik_file" "$cat_file") x (target: at most 1.2)"
rm -f dravik.y4m ffmpeg.y4m copy.y4m
