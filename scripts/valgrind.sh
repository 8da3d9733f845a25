#!/bin/sh
# Runs the writer suite, the show engine's, its rendering's and the command
# line's tests once under Valgrind (memcheck): any invalid read or write, use
# of an undefined value, or definite or indirect leak fails the run. The
# linux-asan test run checks leaks with LeakSanitizer as well; Valgrind also
# sees reads of undefined bytes.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# VALGRIND_BUILD_DIR: an already configured build folder to use instead.
build=${VALGRIND_BUILD_DIR:-build/linux}
[ "$build" = build/linux ] && cmake --preset linux >/dev/null
cmake --build "$build" -j "$jobs" --target writer_tests dravik_show_unit_tests dravik_render_tests dravik_cli_unit_tests

# The suites run side by side, $jobs at a time, the slowest first; each one's
# output is shown whole when it ends.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Two measurements render long zooms (a minute each under memcheck); their
# rows and windows run under memcheck in the smaller cases beside them, and
# whole under the sanitizer build.
slow="ReducedWindow.ASlowZoomChangesNoMoreThanLanczosOverFineDetail:Render/Jitter.TheSquareFollowsItsExactPath/1920x1080"
status=0
set -- dravik_render_tests dravik_show_unit_tests writer_tests dravik_cli_unit_tests
while [ $# -gt 0 ]; do
    batch=""
    while [ $# -gt 0 ] && [ $(echo $batch | wc -w) -lt "$jobs" ]; do
        program=$1
        shift
        tests=$("$build"/bin/"$program" --gtest_list_tests | grep -c '^  ' || true)
        # Memcheck runs each suite some 20 to 50 times slower: say what is running.
        echo "== valgrind $program: $tests tests under memcheck (the rendering suite takes a minute or two)"
        (
            if valgrind --quiet --error-exitcode=99 --leak-check=full \
                --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
                --suppressions=scripts/valgrind.supp \
                "$build"/bin/"$program" --gtest_brief=1 --gtest_filter="-$slow" >"$logs/$program" 2>&1; then
                echo 0
            else
                echo 1
            fi >"$logs/$program.status"
        ) &
        batch="$batch $program"
    done
    wait
    for program in $batch; do
        cat "$logs/$program"
        if [ "$(cat "$logs/$program.status")" != 0 ]; then
            echo "== valgrind $program: FAILED"
            status=1
        fi
    done
done
exit $status
