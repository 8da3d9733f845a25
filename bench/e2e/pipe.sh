#!/bin/sh
# Into a pipe: the show of compare.sh (10 photo-like 1920x1080 JPEGs, 5 s each
# at 25 fps, letterboxed into 720x576) written by dravik into a pipe that cat
# drains into /dev/null; in the same run cat copying the same stream through
# a pipe, and GStreamer making the same show into the same kind of pipe.
#   pipe.sh [DRAVIK]        DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures and the stream (default: a new
# temporary one); BENCH_RUNS the runs per case (default 5, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-5}
for tool in ffmpeg gst-launch-1.0; do
    need $tool "$tool is needed (scripts/setup.sh --bench installs it)"
done
enter_work

make_photos
gst_branches=
for i in 0 1 2 3 4 5 6 7 8 9; do
    # Decoded, fitted and converted once, then repeated for 5 s.
    gst_branches="$gst_branches filesrc location=photo$i.jpg ! jpegdec"
    gst_branches="$gst_branches ! videoscale add-borders=true"
    gst_branches="$gst_branches ! video/x-raw,width=720,height=576,pixel-aspect-ratio=1/1"
    gst_branches="$gst_branches ! videoconvert ! video/x-raw,format=I420 ! imagefreeze num-buffers=125"
    gst_branches="$gst_branches ! video/x-raw,framerate=25/1 ! show."
done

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

echo "stream: $(stat -c %s stream.y4m) bytes, $(frames stream.y4m) frames (GStreamer's: $(frames gst.y4m) frames)"
printf "%-36s %8s s\n" "dravik into a pipe" "$dravik_best" "cat of the same stream into a pipe" "$cat_best" \
    "GStreamer into a pipe" "$gst_best"
echo "dravik / cat into a pipe:       $(ratio "$dravik_best" "$cat_best") x (target: at most 1.05)"
echo "GStreamer / dravik into a pipe: $(ratio "$gst_best" "$dravik_best") x"
rm -f stream.y4m gst.y4m
