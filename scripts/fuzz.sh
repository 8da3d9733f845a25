#!/bin/sh
# Builds the libFuzzer targets (the fuzz preset) and runs each one from its
# seed corpus in fuzz/corpus/<target>. Exits non-zero when a target finds a
# crash, a leak or a broken check; the input is kept in build/fuzz/artifacts.
#
#   scripts/fuzz.sh                      every target for FUZZ_SECONDS (10) each: CI
#   FUZZ_SECONDS=900 scripts/fuzz.sh     a longer run of every target
#   FUZZ_SECONDS=3600 scripts/fuzz.sh open_fuzzer append_fuzzer
#
# New inputs that reach new code go to build/fuzz/grown/<target> and are
# read again by the next run.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

targets="$*"
if [ -z "$targets" ]; then
    targets="primitives_fuzzer resample_fuzzer append_fuzzer open_fuzzer bmp_fuzzer picture_readers_fuzzer"
    targets="$targets picture_pipeline_fuzzer render_fuzzer timeline_fuzzer caption_fuzzer"
fi

count=$(echo $targets | wc -w)
echo "fuzz: building the fuzz preset (the whole tree with libFuzzer and sanitizers: minutes on 2 cores)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null
echo "fuzz: $count targets, $seconds s each"

mkdir -p build/fuzz/artifacts
status=0
# One run: the target's figures, and its errors when it fails.
run() {
    target=$1
    seeds=fuzz/corpus/${target%_fuzzer}
    grown=build/fuzz/grown/${target%_fuzzer}
    log=build/fuzz/$target.log
    mkdir -p "$grown"
    if build/fuzz/bin/"$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/"$target"- "$grown" "$seeds" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "$target: $result, ${runs:-0} executions in ${seconds} s, $coverage, corpus $(ls "$grown" | wc -l) inputs" \
        >"$log.summary"
    if [ "$result" = FAILED ]; then
        grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20 >>"$log.summary"
    fi
}

# The targets run side by side, $jobs at a time; each takes its whole time.
set -- $targets
while [ $# -gt 0 ]; do
    batch=""
    while [ $# -gt 0 ] && [ $(echo $batch | wc -w) -lt "$jobs" ]; do
        run "$1" &
        batch="$batch $1"
        shift
    done
    wait
    for target in $batch; do
        cat build/fuzz/$target.log.summary
        grep -q "^$target: ok," build/fuzz/$target.log.summary || status=1
    done
done
exit $status
