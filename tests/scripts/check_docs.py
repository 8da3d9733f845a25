"""The documents' commands against the tree: every test filter in TESTING.md
selects tests (a label named after a test program selects exactly that
program's tests), every fuzz target that scripts/fuzz.sh runs is described
and counted, every benchmark has a command in bench/README.md, and the
folder README's Python steps make is ignored by git.

    check_docs.py SOURCE BUILD CTEST
"""

import os
import re
import subprocess
import sys

NUMBERS = "zero one two three four five six seven eight nine ten eleven twelve".split()


def read(*parts):
    with open(os.path.join(*parts), encoding="utf-8") as f:
        return f.read()


def main(source, build, ctest):
    problems = []
    testing = read(source, "TESTING.md")

    for match in re.finditer(r"ctest --preset [\w-]+((?: -[RL] (?:\"[^\"]*\"|[^\s`\"]+))+)", testing):
        arguments = re.findall(r"(-[RL]) (?:\"([^\"]*)\"|([^\s`\"]+))", match.group(1))
        filters = [item for option, quoted, bare in arguments for item in (option, quoted or bare)]
        listed = subprocess.run([ctest, "-N", *filters], cwd=build, capture_output=True, text=True).stdout
        total = re.search(r"Total Tests: (\d+)", listed)
        count = int(total.group(1)) if total else 0
        if count == 0:
            problems.append("TESTING.md: `%s` selects no test" % match.group(0))
        for option, label in zip(filters[::2], filters[1::2]):
            program = os.path.join(build, "bin", label)
            if option == "-L" and os.access(program, os.X_OK):
                cases = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True).stdout
                expected = sum(1 for line in cases.splitlines() if line.startswith("  "))
                if count != expected:
                    problems.append(
                        "TESTING.md: `%s` selects %d tests; %s has %d" % (match.group(0), count, label, expected)
                    )

    fuzz = read(source, "scripts", "fuzz.sh")
    targets = [t for line in re.findall(r'targets="([^"]*)"', fuzz) for t in line.split() if not t.startswith("$")]
    for target in targets:
        if "| `%s` |" % target not in testing:
            problems.append("TESTING.md: the fuzz table leaves out %s, which scripts/fuzz.sh runs" % target)
    spoken = NUMBERS[len(targets)] if len(targets) < len(NUMBERS) else str(len(targets))
    if "(%s targets" % spoken not in testing:
        problems.append("TESTING.md: the short fuzz run is not said to be %s targets" % spoken)

    bench_list = read(source, "bench", "CMakeLists.txt")
    bench_readme = read(source, "bench", "README.md")
    for name in re.findall(r"^dravik_add_benchmark\((\w+)", bench_list, re.M):
        if "bin/%s " % name not in bench_readme:
            problems.append("bench/README.md: no command runs %s" % name)

    if os.path.isdir(os.path.join(source, ".git")) or os.path.isfile(os.path.join(source, ".git")):
        ignored = subprocess.run(["git", "-C", source, "check-ignore", "-q", "venv/bin/python"])
        if ignored.returncode != 0:
            problems.append(".gitignore: venv/, which the README's Python steps make, is not ignored")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
