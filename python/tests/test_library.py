import os
import subprocess
import sys

import dravik


def test_library_version_matches_the_package():
    assert dravik.library_version() == dravik.__version__


def test_missing_library_is_named_in_the_error(tmp_path):
    environment = dict(os.environ, DRAVIK_LIBRARY=str(tmp_path / "libnothere.so"))
    run = subprocess.run([sys.executable, "-c", "import dravik"], env=environment, capture_output=True, text=True)
    assert run.returncode != 0
    assert "libnothere.so" in run.stderr and "DRAVIK_LIBRARY" in run.stderr
