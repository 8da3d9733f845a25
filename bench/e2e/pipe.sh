#!/bin/sh
# Into a pipe: the show of compare.sh (10 photo-like 1920x1080 JPEGs, 5 s each
# at 25 fps, letterboxed into 720x576) written by dravik into a pipe that cat
# drains into /dev/null; in the same run cat copying the same stream through
# a pipe, and GStreamer making the same show into the same kind of pipe.
#   pipe.sh [DRAVIK]        DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures and the stream (default: a new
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
for tool in ffmpeg gst-launch-1.0; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "$tool is needed (scripts/setup.sh --bench installs it)" >&2
        exit 1
    fi
done
work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"

gst_branches=
for i in 0 1 2 3 4 5 6 7 8 9; do
    ffmpeg -v error -y -f lavfi -i "mandelbrot=size=1920x1080:start_scale=$((i + 2)):start_x=-0.7$i" \
        -vf "noise=alls=6:allf=t,eq=saturation=1.3" -frames:v 1 -q:v 3 "photo$i.jpg"
    # Decoded, fitted and converted once, then repeated for 5 s.
    gst_branches="$gst_branches filesrc location=photo$i.jpg ! jpegdec"
    gst_branches="$gst_branches ! videoscale add-borders=true"
    gst_branches="$gst_branches ! video/x-raw,width=720,height=576,pixel-aspect-ratio=1/1"
    gst_branches="$gst_branches ! videoconvert ! video/x-raw,format=I420 ! imagefreeze num-buffers=125"
    gst_branches="$gst_branches ! video/x-raw,framerate=25/1 ! show."
done

# Wall time of one run of a shell command, in seconds.
timed() {
    start=$(date +%s.%N)
    sh -c "$1"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
lower() { awk -v t="$1" -v b="$2" 'BEGIN { if (b == "" || t < b) b = t; print b }'; }

dravik_cmd="'$dravik' -q --pal --size 720x576 -d 5 photo?.jpg"
gst_cmd="gst-launch-1.0 -q concat name=show ! y4menc ! fdsink fd=1 $gst_branches"
sh -c "$dravik_cmd -o stream.y4m"
sh -c "$gst_cmd > gst.y4m"

# The cases take turns, so a change in the machine's load hits all three;
# the best time of each is kept.
dravik_best= cat_best= gst_best=
round=0
while [ $round -lt "$runs" ]; do
    dravik_best=$(lower "$(timed "$dravik_cmd | cat > /dev/null")" "$dravik_best")
    cat_best=$(lower "$(timed "cat stream.y4m | cat > /dev/null")" "$cat_best")
    gst_best=$(lower "$(timed "$gst_cmd | cat > /dev/null")" "$gst_best")
    round=$((round + 1))
done

frames() { ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
echo "stream: $(stat -c %s stream.y4m) bytes, $(frames stream.y4m) frames (GStreamer's: $(frames gst.y4m) frames)"
printf "%-36s %8s s\n" "dravik into a pipe" "$dravik_best" "cat of the same stream into a pipe" "$cat_best" \
    "GStreamer into a pipe" "$gst_best"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "dravik / cat into a pipe:       $(ratio "$dravik_best" "$cat_best") x (target: at most 1.05)"
echo "GStreamer / dravik into a pipe: $(ratio "$gst_best" "$dravik_best") x"
rm -f stream.y4m gst.y4m
