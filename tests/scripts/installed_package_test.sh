#!/bin/sh
# scripts/test.sh stops at its start, saying why, when a dravik package is
# installed, before any build. Fakes of dpkg-query (reporting the package)
# and of the build tools (failing loudly) come first on PATH.
set -eu
source=$1
fakes=$(mktemp -d)
trap 'rm -rf "$fakes"' EXIT
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$fakes/dpkg-query"
for tool in cmake ctest clang-format clang-format-14 valgrind; do
    printf '#!/bin/sh\necho "test.sh went on to %s" >&2\nexit 99\n' "$tool" >"$fakes/$tool"
done
chmod +x "$fakes"/*
status=0
PATH="$fakes:$PATH" "$source/scripts/test.sh" >"$fakes/out" 2>&1 || status=$?
cat "$fakes/out"
if [ "$status" = 0 ] || grep -q "went on" "$fakes/out" || ! grep -q "dravik package is installed already" "$fakes/out"; then
    echo "installed_package_test: test.sh did not stop at once with the reason" >&2
    exit 1
fi
