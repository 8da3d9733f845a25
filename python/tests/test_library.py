import os
import subprocess
import sys

import pytest

import dravik


def test_library_version_matches_the_package():
    assert dravik.library_version() == dravik.__version__


def test_missing_library_is_named_in_the_error(tmp_path):
    environment = dict(os.environ, DRAVIK_LIBRARY=str(tmp_path / "libnothere.so"))
    run = subprocess.run([sys.executable, "-c", "import dravik"], env=environment, capture_output=True, text=True)
    assert run.returncode != 0
    assert "libnothere.so" in run.stderr and "DRAVIK_LIBRARY" in run.stderr


def test_the_installed_package_loads_the_library_it_was_installed_for():
    """Without DRAVIK_LIBRARY, the library recorded at installation; with it,
    the one it names."""
    recorded = pytest.importorskip("dravik._where").LIBRARY
    if not recorded:
        pytest.skip("the package was installed without a library to record")
    code = "import dravik._library as l; print(l._loaded_from)"
    environment = {k: v for k, v in os.environ.items() if k != "DRAVIK_LIBRARY"}
    loaded = subprocess.run([sys.executable, "-c", code], env=environment, check=True, capture_output=True,
                            text=True).stdout.strip()
    assert loaded == recorded
