#!/bin/sh
# Transitions end to end: 10 photo-like 1920x1080 JPEGs, 5 s each at 25 fps,
# a 1 s transition at each of the nine changes, letterboxed into 720x576 and
# 1920x1080, into /dev/null, by dravik and by ffmpeg's xfade with the nearest
# transition (each picture decoded once), in the same run:
#   wipe-left  / wipeleft      circle-open / circleopen    dissolve / dissolve
#   slide-left / slideleft     luma (a radial grey map) / radial
# Then the masked blend against the crossfade: shows of 1 s pictures with 1 s
# transitions, so that every frame is a blend, on one rendering thread.
#   transitions.sh [DRAVIK]    DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder for the pictures (default: a new temporary one);
# BENCH_RUNS the runs per case (default 3, the best is kept).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-3}
need ffmpeg "ffmpeg is needed to make the photos (and for the comparison)"
enter_work

make_photos keep
[ -f radial.png ] || ffmpeg -v error -y -f lavfi -i "nullsrc=size=640x360,format=gray16le" \
    -vf "geq=lum='65535*min(1\,hypot(X-W/2\,Y-H/2)/hypot(W/2\,H/2))'" -frames:v 1 radial.png
inputs=
pictures=
for i in 0 1 2 3 4 5 6 7 8 9; do
    inputs="$inputs -i photo$i.jpg"
    pictures="$pictures photo$i.jpg"
done

# xfade overlaps its inputs: clips of 6 s (150 frames) joined at 5, 10, ...
# give 51 s (1275 frames); dravik's show is 50 s (1250 frames).
graph() {
    w=$1 h=$2 transition=$3
    fw=$w fh=$((w * 1080 / 1920))
    if [ "$fh" -gt "$h" ]; then fh=$h fw=$((h * 1920 / 1080)); fi
    g=
    i=0
    while [ $i -lt 10 ]; do
        g="${g}[$i:v]scale=$fw:$fh,pad=$w:$h:(ow-iw)/2:(oh-ih)/2,format=yuv420p,loop=loop=149:size=1:start=0,"
        g="${g}setpts=N/(25*TB)[v$i];"
        i=$((i + 1))
    done
    prev=v0
    i=1
    while [ $i -lt 10 ]; do
        out=x$i
        [ $i -eq 9 ] && out=out
        g="${g}[$prev][v$i]xfade=transition=$transition:duration=1:offset=$((5 * i))[$out]"
        [ $i -lt 9 ] && g="$g;"
        prev=$out
        i=$((i + 1))
    done
    echo "$g"
}

fps() { awk -v f="$1" -v t="$2" 'BEGIN { printf "%.0f", f / t }'; }

echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')," \
    "family $(grep -m1 'cpu family' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')," \
    "model $(grep -m1 '^model\s' /proc/cpuinfo | cut -d: -f2 | tr -d ' '), $(nproc) processors," \
    "load $(cut -d' ' -f1 /proc/loadavg); BENCH_RUNS=$runs"
printf "%-10s %-12s %-12s %7s %6s %7s %6s %9s %6s   %s\n" size dravik ffmpeg "1 thr s" fps "dflt s" fps \
    "ffmpeg s" fps "ratios (1 thread, default)"
for size in 720x576 1920x1080; do
    w=${size%x*}
    h=${size#*x}
    for pair in wipe-left:wipeleft circle-open:circleopen dissolve:dissolve slide-left:slideleft luma:radial; do
        ours=${pair%:*}
        theirs=${pair#*:}
        extra=
        [ "$ours" = luma ] && extra="--luma radial.png"
        base="'$dravik' -q --pal --size $size -d 5 --transition $ours --transition-time 1 $extra -o /dev/null $pictures"
        one=$(best "$base --threads 1")
        all=$(best "$base")
        theirs_time=$(best "ffmpeg -v error -y $inputs -filter_complex \"$(graph "$w" "$h" "$theirs")\" \
-map '[out]' -f yuv4mpegpipe /dev/null")
        f1=$(fps 1250 "$one")
        fa=$(fps 1250 "$all")
        ff=$(fps 1275 "$theirs_time")
        printf "%-10s %-12s %-12s %7s %6s %7s %6s %9s %6s   %s x, %s x\n" "$size" "$ours" "$theirs" "$one" "$f1" \
            "$all" "$fa" "$theirs_time" "$ff" "$(ratio "$f1" "$ff")" "$(ratio "$fa" "$ff")"
    done
done

echo
echo "Every frame a blend (1 s pictures, 1 s transitions, 250 frames), one rendering thread:"
printf "%-10s %-12s %8s %10s   %s\n" size transition seconds "ms/frame" "over fade"
for size in 720x576 1920x1080; do
    fade=
    for t in fade wipe-left circle-open dissolve luma; do
        extra=
        [ "$t" = luma ] && extra="--luma radial.png"
        s=$(best "'$dravik' -q --pal --size $size -d 1 --transition $t --transition-time 1 $extra --threads 1 \
-o /dev/null $pictures")
        [ -z "$fade" ] && fade=$s
        printf "%-10s %-12s %8s %10s   %s x\n" "$size" "$t" "$s" "$(awk -v s="$s" 'BEGIN { printf "%.2f", s * 4 }')" \
            "$(ratio "$s" "$fade")"
    done
done
echo "targets: each transition at least 5 x xfade's frames per second; a masked blend at most 1.3 x the fade."
