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

status=0
for program in writer_tests dravik_show_unit_tests dravik_render_tests dravik_cli_unit_tests; do
    tests=$("$build"/bin/"$program" --gtest_list_tests | grep -c '^  ' || true)
    # Memcheck runs each suite some 20 to 50 times slower: say what is running.
    echo "== valgrind $program: $tests tests under memcheck (the rendering suite takes a minute or two)"
    if ! valgrind --quiet --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
        --suppressions=scripts/valgrind.supp \
        "$build"/bin/"$program" --gtest_brief=1; then
        status=1
    fi
done
exit $status
