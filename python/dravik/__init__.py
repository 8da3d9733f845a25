"""Dravik for Python: pictures in, an uncompressed YUV4MPEG2 stream (or a
finished video) out.

    import dravik
    show = dravik.Show(size=(1280, 720), fps=25, crossfade=1, motion="auto")
    show.add("photos/", seconds=4)
    show.write("show.y4m")

    import numpy as np
    with dravik.Writer("frames.y4m", 640, 480, fps=25) as writer:
        writer.append(np.zeros((480, 640, 3), np.uint8), frames=50)

A Show takes picture files, folders and (height, width, 3) uint8 arrays of
red, green, blue (channels="bgr" for blue first); a Writer's pictures are
blue, green, red. Both are top row first. The library is the one installed
on the system, or the file named by the environment variable
DRAVIK_LIBRARY.
"""

from ._library import lib as _lib
from ._display import palette, to_display
from ._show import Show
from ._writer import CancelEvent, Writer, resample

__all__ = ["CancelEvent", "Show", "Writer", "library_version", "palette", "resample", "to_display"]
__version__ = "0.1.0"


def library_version():
    """The loaded library's version, "major.minor.patch"."""
    return _lib.dravik_version_string().decode("ascii")
