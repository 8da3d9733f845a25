"""Frames back into packed pixels for screens and bitmaps."""

import ctypes

import numpy as np

from . import _library
from ._library import lib
from ._writer import OK, _raise_for

# format: (the C door's code, the array's dtype, its last axis or None for a 2-D array)
_FORMATS = {
    "bgra32": (0, np.uint8, 4),
    "rgba32": (1, np.uint8, 4),
    "bgr24": (2, np.uint8, 3),
    "rgb565": (3, np.dtype("<u2"), None),
    "rgb555": (4, np.dtype("<u2"), None),
    "palette8": (5, np.uint8, None),
}
_TOP_DOWN, _BOTTOM_UP, _DOUBLED = 0, 1, 2
_PALETTE_SIZE = 256


def _function(name, result, arguments):
    try:
        function = getattr(lib, name)
    except AttributeError:
        raise NotImplementedError("dravik: %s has no %s: it is too old" % (lib._name, name)) from None
    function.restype = result
    function.argtypes = arguments
    return function


def to_display(frame, format="bgra32", *, bottom_up=False, doubled=False):
    """Converts an I420 frame, a (height * 3 // 2, width) uint8 array as
    Writer.convert returns it, into packed pixels:
      "bgra32", "rgba32"  (height, width, 4) uint8, alpha 255
      "bgr24"             (height, width, 3) uint8
      "rgb565", "rgb555"  (height, width) little-endian uint16
      "palette8"          (height, width) uint8 indices into palette()
    Rows come top first; bottom_up=True gives them in Windows bitmap order
    (the bottom row first); doubled=True gives twice the width and height,
    interpolated."""
    if format not in _FORMATS:
        raise ValueError("format must be one of %s, not %r" % (", ".join(_FORMATS), format))
    if bottom_up and doubled:
        raise ValueError("bottom_up and doubled cannot be combined")
    if not isinstance(frame, np.ndarray):
        raise TypeError("frame must be a numpy array, not %s" % type(frame).__name__)
    if frame.dtype != np.uint8:
        raise TypeError("frame must have dtype uint8, not %s" % frame.dtype)
    if frame.ndim != 2 or frame.shape[0] % 3 != 0 or frame.shape[1] % 2 != 0 or frame.size == 0:
        raise ValueError(
            "frame must be an I420 frame of shape (height * 3 // 2, width) with an even width "
            "and height, not %s" % (frame.shape,)
        )
    if not frame.flags.c_contiguous:
        raise ValueError("frame must be C-contiguous; pass np.ascontiguousarray(frame)")
    width = frame.shape[1]
    height = frame.shape[0] * 2 // 3
    code, dtype, channels = _FORMATS[format]
    layout = _BOTTOM_UP if bottom_up else _DOUBLED if doubled else _TOP_DOWN

    scale = 2 if doubled else 1
    out = np.empty((height * scale, width * scale) + ((channels,) if channels else ()), dtype)
    display = _function(
        "dravik_display_frame",
        ctypes.c_int32,
        [_library.BYTES, _library.u64, _library.i32, _library.i32, _library.i32, _library.i32,
         _library.BYTES, _library.u64, _library.i32],
    )
    result = display(
        frame.ctypes.data_as(_library.BYTES), frame.nbytes, width, height, code, layout,
        out.ctypes.data_as(_library.BYTES), out.nbytes, out.strides[0],
    )
    if result != OK:
        _raise_for(result, "dravik: cannot display a %dx%d frame" % (width, height))
    return out


def palette():
    """The 256 colours of the "palette8" format, a (256, 3) uint8 array of
    red, green, blue."""
    entries = _function("dravik_display_palette", _library.BYTES, [])()
    return np.ctypeslib.as_array(entries, shape=(_PALETTE_SIZE * 3,)).reshape(_PALETTE_SIZE, 3).copy()
