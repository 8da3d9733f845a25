#!/bin/sh
# Installs the Python package (python/) offline into a throwaway virtual
# environment over Debian's Python and runs its pytest suite against the
# Linux build's library (or the one DRAVIK_LIBRARY names). Exits non-zero on
# any failure, and when no test was collected.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
python=/usr/bin/python3
library=${DRAVIK_LIBRARY:-$root/build/linux/bin/libdravik.so}
if [ ! -e "$library" ]; then
    echo "python-test: $library is missing: build the linux preset first" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# pip builds in the folder it is given: a copy keeps the tree clean.
cp -r python "$work/source"
rm -rf "$work/source/build" "$work/source"/*.egg-info
"$python" -m venv --system-site-packages --without-pip "$work/venv"
# Installed for the library under test: the package records where it is.
DRAVIK_LIBRARY="$library" "$work/venv/bin/python" -m pip install -q --no-cache-dir --no-build-isolation --no-index \
    "$work/source"

cd "$work"
# The sample photos, for the README's show of a folder.
export DRAVIK_LIBRARY="$library" DRAVIK_SAMPLES="$root/samples" PYTHONDONTWRITEBYTECODE=1
installed=$("$work/venv/bin/python" -c 'import dravik; print(dravik.__file__)')
case "$installed" in
    "$work/venv/"*) ;;
    *) echo "python-test: dravik was imported from $installed, not the installed package" >&2; exit 1 ;;
esac
status=0
"$work/venv/bin/python" -m pytest -q -p no:cacheprovider source/tests || status=$?
if [ "$status" = 5 ]; then
    echo "python-test: no tests were collected" >&2
fi
exit "$status"
