#!/bin/sh
# Motion end to end: 10 photo-like 1920x1080 JPEGs, 5 s each at 25 fps, nine
# 1 s crossfades, letterboxed into 720x576 and into 1920x1080, into
# /dev/null, by dravik and by ffmpeg in the same run:
#   crossfades only          dravik --crossfade 1  vs  xfade, each picture decoded once
#   pan and zoom             dravik --motion zoom-in --threads 1 (and default threads)  vs  zoompan
#   both                     dravik --crossfade 1 --motion zoom-in  vs  zoompan + xfade
#   motion.sh [DRAVIK]       DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the runs per case (default 3, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-3}
need ffmpeg "ffmpeg is needed to make the photos (and for the comparison)"
enter_work

make_photos keep
inputs=
for i in 0 1 2 3 4 5 6 7 8 9; do
    inputs="$inputs -i photo$i.jpg"
done

# ffmpeg's filter graph for a W x H frame. xfade overlaps its inputs, so
# clips of 6 s (150 frames) crossfaded at 5, 10, ... give 51 s (1275 frames);
# zoompan alone gives 10 x 125 frames. The zoom is 1 to 1.2 about the centre,
# as dravik's zoom-in.
graph() {
    w=$1 h=$2 mode=$3
    fw=$w fh=$((w * 1080 / 1920))
    if [ "$fh" -gt "$h" ]; then fh=$h fw=$((h * 1920 / 1080)); fi
    frames=150
    [ "$mode" = zoompan ] && frames=125
    g=
    i=0
    while [ $i -lt 10 ]; do
        if [ "$mode" = xfade ]; then
            clip="scale=$fw:$fh,pad=$w:$h:(ow-iw)/2:(oh-ih)/2,format=yuv420p,loop=loop=$((frames - 1)):size=1:start=0"
        else
            clip="zoompan=z='1+0.2*on/$((frames - 1))':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2':d=$frames:s=${fw}x${fh}:fps=25"
            clip="$clip,pad=$w:$h:(ow-iw)/2:(oh-ih)/2,format=yuv420p"
        fi
        g="$g[$i:v]$clip,setpts=N/(25*TB)[v$i];"
        i=$((i + 1))
    done
    if [ "$mode" = zoompan ]; then
        echo "${g}[v0][v1][v2][v3][v4][v5][v6][v7][v8][v9]concat=n=10[out]"
        return
    fi
    prev=v0
    i=1
    while [ $i -lt 10 ]; do
        out=x$i
        [ $i -eq 9 ] && out=out
        g="$g[$prev][v$i]xfade=transition=fade:duration=1:offset=$((5 * i))[$out]"
        [ $i -lt 9 ] && g="$g;"
        prev=$out
        i=$((i + 1))
    done
    echo "$g"
}

fps() { awk -v f="$1" -v t="$2" 'BEGIN { printf "%.0f", f / t }'; }

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) processors," \
    "load $(cut -d' ' -f1 /proc/loadavg); BENCH_RUNS=$runs"
# One dravik case against the ffmpeg figures of its mode.
dravik_case() {
    name=$1 options=$2
    t=$(best "$base $options")
    f=$(fps 1250 "$t")
    extra=
    case $name in
    zoom,1-thread) one_thread_fps=$f ;;
    zoom,default-threads) extra="(default threads / 1 thread: $(ratio "$f" "$one_thread_fps") x)" ;;
    esac
    printf "%-10s %-22s %8s %6s   %-8s %8s %6s   %s x %s\n" "$size" "$name" "$t" "$f" "$mode" "$ffmpeg_time" \
        "$ffmpeg_fps" "$(ratio "$f" "$ffmpeg_fps")" "$extra"
}

printf "%-10s %-22s %8s %6s   %-8s %8s %6s   %s\n" size case "dravik s" fps ffmpeg "ffmpeg s" fps ratio
one_thread_fps=1
for size in 720x576 1920x1080; do
    w=${size%x*}
    h=${size#*x}
    base="'$dravik' -q --pal --size $size -d 5 -o /dev/null photo0.jpg photo1.jpg photo2.jpg photo3.jpg \
photo4.jpg photo5.jpg photo6.jpg photo7.jpg photo8.jpg photo9.jpg"
    for mode in xfade zoompan both; do
        ffmpeg_frames=1275
        [ "$mode" = zoompan ] && ffmpeg_frames=1250
        ffmpeg_time=$(best "ffmpeg -v error -y $inputs -filter_complex \"$(graph "$w" "$h" "$mode")\" \
-map '[out]' -f yuv4mpegpipe /dev/null")
        ffmpeg_fps=$(fps $ffmpeg_frames "$ffmpeg_time")
        case $mode in
        xfade) dravik_case crossfades "--crossfade 1" ;;
        zoompan)
            dravik_case zoom,1-thread "--motion zoom-in --threads 1"
            dravik_case zoom,default-threads "--motion zoom-in"
            ;;
        both) dravik_case both "--crossfade 1 --motion zoom-in" ;;
        esac
    done
done
echo "targets: crossfades 5 x xfade at 720x576, 3 x at 1920x1080; zoom on 1 thread 4 x and 2 x zoompan, default"
echo "threads 2 x more at 1920x1080; both 2 x zoompan + xfade. Ratios are frames per second, dravik over ffmpeg."
