#!/bin/sh
# A finished video: 10 photo-like 1920x1080 JPEGs, 1.5 s each at 25 fps (375
# frames), with crossfades, motion and music, encoded by dravik into an MP4
# (libx264) in the process. In the same run, with the same encoder settings
# and the same encoder threads:
#   - ffmpeg encoding the same frames from a y4m file on disk,
#   - dravik | ffmpeg, the stream piped into the encoder,
#   - ffmpeg doing the whole job itself (zoompan, xfade, the music);
# and dravik's peak memory with 10 and with 30 pictures.
#   encode.sh [DRAVIK]      DRAVIK defaults to build/linux-bench/bin/dravik
# BENCH_DIR picks the folder (default: a new temporary one); BENCH_RUNS the
# runs per case (default 3, the best is kept); BENCH_THREADS the encoder's
# threads (default: what dravik leaves of the processors, as it chooses).
set -eu
. "$(dirname "$0")/common.sh"
find_dravik "${1:-}"
runs=${BENCH_RUNS:-3}
need ffmpeg "ffmpeg is needed (scripts/setup.sh installs it)"
enter_work

make_photos keep
[ -f song.wav ] || ffmpeg -v error -y -f lavfi -i "sine=frequency=330:duration=16" -ar 44100 song.wav
cpus=$(nproc)
render=$((cpus / 4 > 0 ? cpus / 4 : 1))
converters=$(((render + 1) / 2))
threads=${BENCH_THREADS:-$((cpus - render - converters > 0 ? cpus - render - converters : 1))}

show="-q --fps 25 --size 1920x1080 -d 1.5 --crossfade 1 --motion zoom-in --threads $render photo?.jpg"
music="--audio song.wav"
vframes() { ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
x264() { echo "-c:v libx264 -preset $1 -crf 23 -threads $threads -pix_fmt yuv420p"; }

# zoompan and xfade: each clip 2.5 s (1.5 s and the crossfade's second),
# each fade a second long, the music cut to the show.
whole_job() {
    inputs= graph= last=
    for i in 0 1 2 3 4 5 6 7 8 9; do
        inputs="$inputs -loop 1 -framerate 25 -t 2.5 -i photo$i.jpg"
        graph="$graph[$i:v]scale=1920:1080,zoompan=z='min(zoom+0.003,1.2)':d=1:s=1920x1080:fps=25,format=yuv420p,setsar=1[v$i];"
    done
    last=v0
    for i in 1 2 3 4 5 6 7 8 9; do
        graph="$graph[$last][v$i]xfade=transition=fade:duration=1:offset=$(awk -v i="$i" 'BEGIN { print 1.5 * i }')[x$i];"
        last=x$i
    done
    echo "ffmpeg -v error -y $inputs -i song.wav -filter_complex \"${graph%;}\" -map \"[$last]\" -map 10:a \
-c:a aac -shortest $(x264 "$1") whole.mp4"
}

sh -c "'$dravik' $show -o show.y4m"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cpus processors;" \
    "dravik renders on $render, converts on $converters, the encoder has $threads"
for preset in veryfast medium; do
    dravik_best= file_best= pipe_best= whole_best=
    round=0
    while [ $round -lt "$runs" ]; do
        dravik_best=$(lower "$(timed "'$dravik' $show $music --preset $preset --encoder-threads $threads -o show.mp4")" "$dravik_best")
        file_best=$(lower "$(timed "ffmpeg -v error -y -i show.y4m $(x264 $preset) file.mp4")" "$file_best")
        if [ $preset = veryfast ]; then
            pipe_best=$(lower "$(timed "'$dravik' $show | ffmpeg -v error -y -i - $(x264 $preset) pipe.mp4")" "$pipe_best")
            whole_best=$(lower "$(timed "$(whole_job $preset)")" "$whole_best")
        fi
        round=$((round + 1))
    done
    echo "x264 $preset: dravik $(vframes show.mp4) frames, ffmpeg from the y4m $(vframes file.mp4) frames"
    printf "  %-40s %8s s\n" "dravik -o show.mp4 (with the music)" "$dravik_best" "ffmpeg from a y4m file on disk" "$file_best"
    echo "  dravik / ffmpeg from the file: $(ratio "$dravik_best" "$file_best") x (target: at most 1.05)"
    if [ $preset = veryfast ]; then
        printf "  %-40s %8s s\n" "dravik | ffmpeg" "$pipe_best" "ffmpeg doing the whole job" "$whole_best"
        echo "  dravik / (dravik | ffmpeg):    $(ratio "$dravik_best" "$pipe_best") x (target: at most 0.7)"
        echo "  (ffmpeg whole job) / dravik:   $(ratio "$whole_best" "$dravik_best") x (target: at least 2)"
    fi
done
# Peak memory with 10 and with 30 pictures (each photo three times), at
# 640x360 for speed: the pictures are read a few ahead, never all held.
peak() {
    /usr/bin/time -f %M "$dravik" -q --fps 25 --size 640x360 -d 1.5 --crossfade 1 --motion zoom-in $music \
        --preset veryfast -o memory.mp4 "$@" 2>&1 >/dev/null | tail -1
}
ten=$(peak photo?.jpg)
thirty=$(peak photo?.jpg photo?.jpg photo?.jpg)
echo "peak memory: 10 pictures $ten KiB, 30 pictures $thirty KiB ($(ratio "$thirty" "$ten") x)"
rm -f show.y4m show.mp4 file.mp4 pipe.mp4 whole.mp4 memory.mp4
