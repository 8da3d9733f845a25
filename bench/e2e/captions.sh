#!/bin/sh
# Captions end to end: 10 photo-like 1920x1080 JPEGs, 5 s each at 25 fps
# (1250 frames) at 1920x1080, into /dev/null, in the same run:
#   dravik without captions, and with a two-line caption on every picture
#   ffmpeg with one drawtext per caption (same text, font, size and times)
#   captions.sh [DRAVIK]       DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the runs per case (default 3, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-3}
need ffmpeg "ffmpeg is needed to make the photos (and for the comparison)"
font=$(fc-match -f '%{file}' 'DejaVu Sans')
enter_work

make_photos keep
: >plain.txt
: >captioned.txt
inputs=
graph=
i=0
while [ $i -lt 10 ]; do
    echo "photo$i.jpg" >>plain.txt
    printf 'photo%s.jpg caption="Harbour at dawn, picture %s\\nthe first boats go out"\n' $i $i >>captioned.txt
    printf 'Harbour at dawn, picture %s\nthe first boats go out' $i >"caption$i.txt"
    inputs="$inputs -i photo$i.jpg"
    # Each picture decoded once and held for its 125 frames, as dravik does.
    graph="$graph[$i:v]loop=loop=124:size=1:start=0,setpts=N/(25*TB)[v$i];"
    clips="${clips:-}[v$i]"
    i=$((i + 1))
done
# One drawtext per caption, centred at the bottom, 5 % of the height with an
# outline and a shadow, as dravik's default style.
graph="$graph${clips}concat=n=10,format=yuv420p"
plain_graph=$graph
i=0
while [ $i -lt 10 ]; do
    graph="$graph,drawtext=fontfile=$font:textfile=caption$i.txt:fontsize=54:fontcolor=white:borderw=3:\
bordercolor=black:shadowx=2:shadowy=2:shadowcolor=black@0.5:line_spacing=4:x=(w-text_w)/2:y=h-text_h-43:\
enable='between(t,$((5 * i)),$((5 * i + 5)))'"
    i=$((i + 1))
done

base="'$dravik' -q --pal --size 1920x1080 -d 5 -o /dev/null"
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) processors," \
    "load $(cut -d' ' -f1 /proc/loadavg); BENCH_RUNS=$runs"
plain=$(best "$base --list plain.txt")
captioned=$(best "$base --list captioned.txt")
ffmpeg_plain=$(best "ffmpeg -v error -y $inputs -filter_complex \"$plain_graph\" -f yuv4mpegpipe /dev/null")
ffmpeg_time=$(best "ffmpeg -v error -y $inputs -filter_complex \"$graph\" -f yuv4mpegpipe /dev/null")
echo "dravik, no captions             $plain s"
echo "dravik, a caption on each       $captioned s"
echo "ffmpeg, no captions             $ffmpeg_plain s"
echo "ffmpeg, one drawtext each       $ffmpeg_time s"
echo "captions / none:   $(ratio "$captioned" "$plain") x (target: at most 1.1)"
echo "ffmpeg / dravik:   $(ratio "$ffmpeg_time" "$captioned") x (target: at least 5)"
