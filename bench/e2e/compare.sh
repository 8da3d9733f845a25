#!/bin/sh
# End to end: 10 photo-like 1920x1080 JPEGs, 5 s each at 25 fps, letterboxed
# into 720x576, by dravik and by ffmpeg (concat demuxer, scale and pad), into
# /dev/null and into a file; and cat copying a stream of the same size.
#   compare.sh [DRAVIK]     DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures and streams (default: a new
# temporary one); BENCH_RUNS the runs per case (default 5, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-5}
need ffmpeg "ffmpeg is needed to make the photos (and for the comparison)"
enter_work

make_photos
list=concat.txt
: >"$list"
for i in 0 1 2 3 4 5 6 7 8 9; do
    printf "file 'photo%d.jpg'\nduration 5\n" "$i" >>"$list"
done
echo "file 'photo9.jpg'" >>"$list"  # the concat demuxer takes the last duration from a repeated entry

filters="scale=720:576:force_original_aspect_ratio=decrease,pad=720:576:(ow-iw)/2:(oh-ih)/2,fps=25,format=yuv420p"
ffmpeg_cmd="ffmpeg -v error -y -f concat -safe 0 -i $list -vf '$filters' -frames:v 1250 -f yuv4mpegpipe"
dravik_cmd="'$dravik' -q --pal --size 720x576 -d 5 photo?.jpg"

dravik_null=$(best "$dravik_cmd -o /dev/null")
dravik_file=$(best "$dravik_cmd -o dravik.y4m")
ffmpeg_null=$(best "$ffmpeg_cmd /dev/null")
ffmpeg_file=$(best "$ffmpeg_cmd ffmpeg.y4m")
cat_file=$(best "cat dravik.y4m > copy.y4m")

echo "stream: $(stat -c %s dravik.y4m) bytes, $(frames dravik.y4m) frames (ffmpeg's: $(frames ffmpeg.y4m) frames)"
printf "%-28s %8s s\n" "dravik into /dev/null" "$dravik_null" "ffmpeg into /dev/null" "$ffmpeg_null" \
    "dravik into a file" "$dravik_file" "ffmpeg into a file" "$ffmpeg_file" "cat, same size, into a file" "$cat_file"
echo "ffmpeg / dravik into /dev/null: $(ratio "$ffmpeg_null" "$dravik_null") x (target: at least 4)"
echo "ffmpeg / dravik into a file:    $(ratio "$ffmpeg_file" "$dravik_file") x"
echo "dravik / cat into a file:       $(ratio "$dravik_file" "$cat_file") x (target: at most 1.2)"
rm -f dravik.y4m ffmpeg.y4m copy.y4m
