"""Dravik for Python: numpy pictures in, an uncompressed YUV4MPEG2 stream out.

    import numpy as np, dravik
    with dravik.Writer("show.y4m", 640, 480, fps=25) as writer:
        writer.append(np.zeros((480, 640, 3), np.uint8), frames=50)

Pictures are (height, width, 3) uint8 arrays of blue, green, red, top row
first. The library is the one installed on the system, or the file named by
the environment variable DRAVIK_LIBRARY.
"""

from ._library import lib as _lib
from ._display import palette, to_display
from ._writer import CancelEvent, Writer, resample

__all__ = ["CancelEvent", "Writer", "library_version", "palette", "resample", "to_display"]
__version__ = "0.1.0"


def library_version():
    """The loaded library's version, "major.minor.patch"."""
    return _lib.dravik_version_string().decode("ascii")
