"""Installs the package with a record of where the library is: the file that
DRAVIK_LIBRARY names while installing, else the one of the tree that
pkg-config's dravik.pc describes (the Debian package's, or a `cmake --install`
prefix on PKG_CONFIG_PATH). The package loads that library first, unless
DRAVIK_LIBRARY names another when it is imported."""

import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py


def _installed_library():
    named = os.environ.get("DRAVIK_LIBRARY")
    if named and os.path.isfile(named):
        return os.path.abspath(named)
    if sys.platform == "win32" or not shutil.which("pkg-config"):
        return None
    try:
        folder = subprocess.run(
            ["pkg-config", "--variable=libdir", "dravik"], check=True, capture_output=True, text=True
        ).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None
    library = os.path.normpath(os.path.join(folder, "libdravik.so.0"))
    return library if os.path.isfile(library) else None


class _RecordLibrary(build_py):
    def run(self):
        super().run()
        record = os.path.join(self.build_lib, "dravik", "_where.py")
        with open(record, "w", encoding="utf-8") as out:
            out.write("# Written when the package was installed.\nLIBRARY = %r\n" % (_installed_library(),))


setup(cmdclass={"build_py": _RecordLibrary})
