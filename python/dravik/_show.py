"""The show engine over its C door: pictures and folders in, a stream or a video out."""

import ctypes
import errno
import fractions
import numbers
import os

import numpy as np

from . import _library
from ._writer import CancelEvent, _output_from_descriptor, _rate_text

OK = 0
CANCELLED = 1
ERROR_ARGUMENT = -1
ERROR_REFUSED = -2
ERROR_NO_MEMORY = -3
ERROR_IO = -4

_CHANNELS = {"rgb": 1, "bgr": 0}
_TOP_DOWN = 0
_MAX_PICTURE_BYTES = 1 << 30


def _last_error(show_lib):
    return show_lib.dravik_show_last_error().decode("utf-8", "replace")


def _raise_for(result, show_lib):
    """Raises what a failed call of the show's door means, with its words."""
    text = "dravik: " + _last_error(show_lib)
    if result in (ERROR_ARGUMENT, ERROR_REFUSED):
        raise ValueError(text)
    if result == ERROR_NO_MEMORY:
        raise MemoryError(text)
    if result == ERROR_IO:
        raise OSError(errno.EIO, text)
    raise RuntimeError(text)


def _seconds(value, name):
    """Seconds as the program reads them: up to six decimals."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, (numbers.Real, np.integer, np.floating)):
        raise TypeError("%s must be seconds, as 2.5, not %r" % (name, value))
    if isinstance(value, (numbers.Integral, np.integer)):
        return str(int(value))
    text = "%.6f" % float(value)
    return text.rstrip("0").rstrip(".") if "." in text else text


def _quoted(text):
    """A value as a list line writes it: quoted when it has blanks or quotes."""
    if text and not any(c in text for c in ' \t"\\\n\r'):
        return text
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
    return '"' + escaped + '"'


def _colour(value, name):
    if isinstance(value, str):
        return value
    try:
        red, green, blue = (int(c) for c in value)
    except (TypeError, ValueError):
        raise TypeError("%s must be (red, green, blue) or '#RRGGBB', not %r" % (name, value)) from None
    if not all(0 <= c <= 255 for c in (red, green, blue)):
        raise ValueError("%s components must be from 0 to 255, not %r" % (name, value))
    return "#%02X%02X%02X" % (red, green, blue)


def _pair(value, name, separator):
    if isinstance(value, str):
        return value
    try:
        first, second = value
        return "%d%s%d" % (int(first), separator, int(second))
    except (TypeError, ValueError):
        raise TypeError("%s must be a pair of integers, as (16, 9), or a string, not %r" % (name, value)) from None


def _setting(key, value):
    """The words KEY=VALUE (or KEY alone) for one keyword argument."""
    name = key.replace("_", "-")
    if value is None or value is False:
        return []
    if value is True:
        return [name]
    if isinstance(value, (list, tuple)) and key in ("audio",):
        return [w for item in value for w in _setting(key, item)]
    if key == "size":
        text = _pair(value, key, "x")
    elif key == "aspect":
        text = _pair(value, key, ":")
    elif key in ("background", "dip_colour", "dip_color"):
        text = _colour(value, key)
        name = "dip-colour" if key.startswith("dip") else name
    elif key == "fps":
        text = _rate_text(value)
    elif isinstance(value, (os.PathLike, str)):
        text = os.fspath(value)
    elif isinstance(value, (numbers.Real, np.integer, np.floating)):
        text = _seconds(value, key)
    else:
        raise TypeError("%s: %r is no setting value (give a number, a string or True)" % (key, value))
    return ["%s=%s" % (name, _quoted(text))]


def _settings_text(settings):
    words = []
    for key, value in settings.items():
        words.extend(_setting(key, value))
    return " ".join(words)


class Show:
    """A slideshow as the dravik program makes it, from pictures and folders
    or numpy arrays.

        show = dravik.Show(size=(1920, 1080), fps=25, crossfade=1, motion="auto")
        show.add("photos/", seconds=4)
        show.write("show.mp4")

    Every keyword is one of the program's options (cli/README.md), its
    underscores for hyphens: size=(w, h), fps (as Writer's), aspect=(16, 9),
    background=(r, g, b) or "#RRGGBB", crossfade, fade_in, fade_out (seconds),
    motion ("zoom-in", "zoom-out", "pan", "auto"), transition, duration (the
    seconds of a picture without its own), caption, title, length,
    keep_going=True, codec, audio=[...], ...; True stands for an option that
    takes no value. A setting that cannot be used raises ValueError with the
    program's words, before anything is written."""

    def __init__(self, **settings):
        self._lib = _library.show_lib()
        self._show = None
        handle = _library.SHOW()
        text = _settings_text(settings).encode("utf-8")
        result = self._lib.dravik_show_create(text, ctypes.byref(handle))
        if result != OK:
            _raise_for(result, self._lib)
        self._show = handle
        # Arrays added are copied by the library: nothing here keeps them.

    def _live(self):
        if self._show is None:
            raise ValueError("the show is closed")
        return self._show

    def add(self, picture, seconds=None, *, channels="rgb", **settings):
        """Adds a picture file, a folder of pictures (in the order sort= of the
        show asks for), or a (height, width, 3) uint8 array, top row first,
        red, green, blue (channels="bgr" for OpenCV's order), shown `seconds`
        (default: the show's duration) with settings of its own, the keys of
        a --list line: crossfade, fade_in, fade_out, motion, curve, start,
        end, transition, caption, ... Returns the show."""
        show = self._live()
        words = [] if seconds is None else [_seconds(seconds, "seconds")]
        words += [w for key, value in settings.items() for w in _setting(key, value)]
        line = " ".join(words).encode("utf-8")
        if isinstance(picture, np.ndarray):
            result = self._add_array(show, picture, channels, line)
        elif isinstance(picture, (str, bytes, os.PathLike)):
            path = os.fsdecode(picture).encode("utf-8")
            result = self._lib.dravik_show_add_file(show, path, line)
        else:
            raise TypeError("picture must be a path or a numpy array, not %s" % type(picture).__name__)
        if result != OK:
            _raise_for(result, self._lib)
        return self

    def _add_array(self, show, picture, channels, line):
        if channels not in _CHANNELS:
            raise ValueError("channels must be 'rgb' or 'bgr', not %r" % (channels,))
        if picture.dtype != np.uint8:
            raise TypeError("picture must have dtype uint8, not %s" % picture.dtype)
        if picture.ndim != 3 or picture.shape[2] != 3:
            raise ValueError("picture must have shape (height, width, 3), not %s" % (picture.shape,))
        height, width = picture.shape[:2]
        if height == 0 or width == 0:
            raise ValueError("picture is empty: shape %s" % (picture.shape,))
        if 3 * width * height > _MAX_PICTURE_BYTES:
            raise ValueError("picture is too large: %dx%d pixels, more than 1 GiB" % (width, height))
        # Rows may lie any step apart (a crop of a larger array), pixels not.
        row_step = picture.strides[0]
        if picture.strides[1:] != (3, 1) or row_step < 3 * width or row_step > 2**31 - 1:
            picture = np.ascontiguousarray(picture)
            row_step = 3 * width
        size = (height - 1) * row_step + 3 * width
        pointer = ctypes.cast(ctypes.c_void_p(picture.ctypes.data), _library.BYTES)
        return self._lib.dravik_show_add_pixels(
            show, pointer, size, width, height, row_step, _CHANNELS[channels], _TOP_DOWN, line
        )

    def _measure(self):
        pictures = ctypes.c_int32()
        frames = ctypes.c_int64()
        micros = ctypes.c_int64()
        result = self._lib.dravik_show_measure(
            self._live(), ctypes.byref(pictures), ctypes.byref(frames), ctypes.byref(micros)
        )
        if result != OK:
            _raise_for(result, self._lib)
        return pictures.value, frames.value, micros.value

    def __len__(self):
        """The pictures (a folder's one by one), title cards not counted."""
        return self._measure()[0]

    @property
    def frames(self):
        """The frames of the stream, before any is written."""
        return self._measure()[1]

    @property
    def duration(self):
        """The running time in seconds (the frames over the rate)."""
        return self._measure()[2] / 1e6

    @property
    def warnings(self):
        """The warnings of the last write, as the program prints them: pictures
        skipped with keep_going=True, pictures that get no frame, ..."""
        text = self._lib.dravik_show_warnings(self._live()).decode("utf-8", "replace")
        return text.splitlines()

    def write(self, output, *, progress=None, cancel=None):
        """Writes the show to `output`: a path (show.y4m, or a finished video
        as show.mp4 where the library has the encoder), a binary file object
        with a descriptor, or a descriptor. progress(frames_written,
        frames_total) is called as the frames go out; a CancelEvent set from
        any thread ends the show after a whole frame. The library runs
        without the GIL. Returns True when the whole show was written, False
        when it was cancelled; raises ValueError (nothing written) for a show
        that cannot be written as set, OSError for a picture that cannot be
        read or a failed write."""
        show = self._live()
        own = None
        if cancel is None and progress is not None:
            own = cancel = CancelEvent()
        elif cancel is not None and not isinstance(cancel, CancelEvent):
            raise TypeError("cancel must be a dravik.CancelEvent, not %s" % type(cancel).__name__)
        failure = []

        def report(written, total, context):
            if failure:
                return
            try:
                progress(written, total)
            except BaseException as error:  # noqa: B902 - raised again below
                failure.append(error)
                cancel.set()

        callback = _library.PROGRESS(report) if progress is not None else _library.PROGRESS()
        event = cancel._event if cancel is not None else None
        try:
            if isinstance(output, (str, bytes, os.PathLike)):
                path = os.fsdecode(output).encode("utf-8")
                result = self._lib.dravik_show_write_file(show, path, callback, None, event)
            else:
                if hasattr(output, "fileno"):
                    if hasattr(output, "flush"):
                        output.flush()
                    descriptor = output.fileno()
                elif isinstance(output, int) and not isinstance(output, bool):
                    descriptor = output
                else:
                    raise TypeError(
                        "output must be a path, a binary file object or a descriptor, not %s"
                        % type(output).__name__
                    )
                handle = _output_from_descriptor(descriptor)
                result = self._lib.dravik_show_write_output(show, handle, callback, None, event)
                if hasattr(output, "seek") and hasattr(output, "seekable") and output.seekable():
                    output.seek(0, os.SEEK_END)
        finally:
            if own is not None:
                own.close()
        if failure:
            raise failure[0]
        if result == CANCELLED:
            return False
        if result != OK:
            _raise_for(result, self._lib)
        return True

    def close(self):
        show, self._show = self._show, None
        if show:
            self._lib.dravik_show_destroy(show)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_show", None):
            self.close()

    def __repr__(self):
        if self._show is None:
            return "<dravik.Show closed>"
        try:
            pictures, frames, micros = self._measure()
        except (ValueError, OSError):
            return "<dravik.Show>"
        return "<dravik.Show of %d pictures, %d frames, %s s>" % (pictures, frames, fractions.Fraction(micros, 10**6))
