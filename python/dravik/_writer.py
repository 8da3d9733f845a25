"""The writer, cancel events and resampling over the C door."""

import ctypes
import errno
import fractions
import io
import operator
import os
import stat
import sys
import threading

import numpy as np

from . import _library
from ._library import lib

OK = 0
ERROR_ARGUMENT = -1
ERROR_REFUSED = -2
ERROR_NO_MEMORY = -3
ERROR_IO = -4
ERROR_NOT_OPEN = -5

_INT32_MAX = 2**31 - 1
_INTERLACING = {None: 0, "tff": 1, "bff": 2}
_CHROMA = {None: 0, "420jpeg": 1}
_FITS = (None, "letterbox", "stretch")

# Win32 error codes (both systems report these) as errno values.
_ERRNO = {
    2: errno.ENOENT,
    4: errno.EMFILE,
    3: errno.ENOENT,
    5: errno.EACCES,
    6: errno.EBADF,
    8: errno.ENOMEM,
    14: errno.ENOMEM,
    39: errno.ENOSPC,
    109: errno.EPIPE,
    112: errno.ENOSPC,
    232: errno.EPIPE,
}


def _raise_for(result, what):
    """Raises the exception that tells a failed call's result in words."""
    text = lib.dravik_result_text(result).decode("ascii", "replace")
    if result == ERROR_IO:
        code = lib.dravik_last_error()
        number = _ERRNO.get(code, errno.EIO)
        # OSError picks the subclass: BrokenPipeError for EPIPE, and so on.
        # Windows error numbers mean something only on Windows.
        detail = " (system error %d)" % code if os.name == "nt" else ""
        raise OSError(number, "%s: %s%s" % (what, os.strerror(number), detail))
    if result == ERROR_NO_MEMORY:
        raise MemoryError("%s: %s" % (what, text))
    if result in (ERROR_ARGUMENT, ERROR_REFUSED):
        raise ValueError("%s: %s" % (what, text))
    if result == ERROR_NOT_OPEN:
        raise ValueError("%s: the writer has no open stream" % what)
    raise RuntimeError("%s: %s" % (what, text))


def _boolean(value, name):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError("%s must be True or False, not %r" % (name, value))
    return bool(value)


def _int32(value, name, minimum):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError("%s must be an integer, not %r" % (name, value))
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (name, type(value).__name__)) from None
    if not minimum <= number <= _INT32_MAX:
        raise ValueError("%s must be from %d to %d, not %d" % (name, minimum, _INT32_MAX, number))
    return number


def _picture(picture, bottom_up, name="picture"):
    """Checks a (height, width, 3) blue-green-red uint8 array and returns it
    bottom row first, as the library takes it."""
    if not isinstance(picture, np.ndarray):
        raise TypeError("%s must be a numpy array, not %s" % (name, type(picture).__name__))
    if picture.dtype != np.uint8:
        raise TypeError("%s must have dtype uint8, not %s" % (name, picture.dtype))
    if picture.ndim != 3 or picture.shape[2] != 3:
        raise ValueError(
            "%s must have shape (height, width, 3) (blue, green, red), not %s" % (name, picture.shape)
        )
    height, width = picture.shape[:2]
    if height == 0 or width == 0:
        raise ValueError("%s is empty: shape %s" % (name, picture.shape))
    if 3 * width * height > _INT32_MAX:
        # Refused before any copy: the library takes at most 2^31 - 1 bytes.
        raise ValueError(
            "%s is too large: %dx%d pixels take %d bytes, more than the 2^31 - 1 the writer takes"
            % (name, width, height, 3 * width * height)
        )
    if not picture.flags.c_contiguous:
        raise ValueError(
            "%s must be C-contiguous (rows one after another); pass np.ascontiguousarray(%s)"
            % (name, name)
        )
    if not bottom_up:
        picture = np.ascontiguousarray(picture[::-1])
    return picture


def _bytes(array):
    return array.ctypes.data_as(_library.BYTES)


def _picture_bytes(data):
    """A pointer to the bytes of `data` (a C-contiguous array, bytes or any
    other buffer) and how many there are: the library reads no more."""
    array = np.frombuffer(data, np.uint8)
    return _bytes(array), array.nbytes


def _raise_for_picture(result, size, width, height, what):
    """Raises for a call on a picture of `size` bytes that failed: a buffer
    too small for the width x |height| picture is told in numbers."""
    needed = 3 * width * abs(height)
    if result == ERROR_ARGUMENT and size < needed:
        raise ValueError(
            "%s: a %dx%d picture needs %d bytes; the buffer holds %d" % (what, width, abs(height), needed, size)
        )
    _raise_for(result, what)


def _append(writer, data, width, height, count, event):
    """Appends the picture held in `data` (bottom row first): the frames
    written, as the writer counted them; after a failed write the OSError
    carries them as frames_written."""
    pointer, size = _picture_bytes(data)
    result = lib.dravik_writer_append(writer, pointer, size, width, height, count, event)
    copies = _library.i32(0)
    if result in (OK, ERROR_IO):
        lib.dravik_writer_copies_written(writer, ctypes.byref(copies))
    if result != OK:
        try:
            _raise_for_picture(result, size, width, height, "dravik: writing the stream failed")
        except OSError as error:
            error.frames_written = copies.value
            raise
    return copies.value


def _resample(data, width, height, new_width, new_height):
    """The picture held in `data` in a new (new_height, W, 3) array, W =
    new_width rounded up to a multiple of 4."""
    pointer, size = _picture_bytes(data)
    out = _library.BYTES()
    result = lib.dravik_resample(pointer, size, width, height, new_width, new_height, ctypes.byref(out))
    if result != OK:
        _raise_for_picture(
            result,
            size,
            width,
            height,
            "dravik: cannot resample a %dx%d picture to %dx%d" % (width, height, new_width, new_height),
        )
    try:
        padded = (new_width + 3) // 4 * 4
        view = np.ctypeslib.as_array(out, shape=(padded * new_height * 3,))
        return view.reshape(new_height, padded, 3).copy()
    finally:
        lib.dravik_free(out)


def _output_from_descriptor(fd):
    """An output of the library's that holds a descriptor (Linux) or handle
    (Windows) of its own for `fd`; the caller keeps `fd`."""
    if sys.platform == "win32":
        return _duplicate_windows_handle(fd)
    own = os.dup(fd)
    output = lib.dravik_output_from_fd(own)
    if not output:
        code = lib.dravik_last_error()
        os.close(own)
        if code == 8:
            raise MemoryError("dravik: no memory for an output")
        number = _ERRNO.get(code, errno.EMFILE)
        raise OSError(number, "dravik: descriptor %d cannot be made an output: %s" % (fd, os.strerror(number)))
    return output


def _duplicate_windows_handle(fd):
    import msvcrt
    from ctypes import wintypes

    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
    kernel32.GetCurrentProcess.restype = wintypes.HANDLE
    kernel32.DuplicateHandle.argtypes = [
        wintypes.HANDLE,
        wintypes.HANDLE,
        wintypes.HANDLE,
        ctypes.POINTER(wintypes.HANDLE),
        wintypes.DWORD,
        wintypes.BOOL,
        wintypes.DWORD,
    ]
    process = kernel32.GetCurrentProcess()
    duplicate = wintypes.HANDLE()
    same_access = 2
    if not kernel32.DuplicateHandle(
        process, msvcrt.get_osfhandle(fd), process, ctypes.byref(duplicate), 0, False, same_access
    ):
        raise ctypes.WinError(ctypes.get_last_error())
    return duplicate.value


def _rate_text(fps):
    """fps as the words the library reads, as the command line's --fps."""
    if isinstance(fps, (bool, np.bool_)):
        raise TypeError("fps must be a number, a Fraction or a string such as '30000/1001', not %r" % (fps,))
    if isinstance(fps, fractions.Fraction):
        return "%d/%d" % (fps.numerator, fps.denominator)
    if isinstance(fps, (float, np.floating)):
        return repr(float(fps))  # 23.976 as written, not the nearest binary fraction
    if isinstance(fps, str):
        return fps
    try:
        return str(operator.index(fps))
    except TypeError:
        raise TypeError(
            "fps must be a number, a Fraction or a string such as '30000/1001', not %s" % type(fps).__name__
        ) from None


def _pair(value, name, minimum):
    try:
        terms = tuple(value)
    except TypeError:
        raise TypeError("%s must be a pair of integers, as (16, 9), not %r" % (name, value)) from None
    if len(terms) != 2:
        raise ValueError("%s must be a pair of integers, as (16, 9), not %r" % (name, value))
    return tuple(_int32(term, name + " term", minimum) for term in terms)


def _fill_format(stream_format, fps, display_aspect):
    """Sets the rate and, for a display aspect, the sample aspect, as the
    command line's --fps and --aspect do (one function of the library)."""
    text = _rate_text(fps)
    try:
        encoded = text.encode("ascii")
    except UnicodeEncodeError:
        encoded = b""
    display = display_aspect or (0, 0)
    result = lib.dravik_stream_format_fill(ctypes.byref(stream_format), encoded, display[0], display[1])
    if result != OK:
        check = _library.StreamFormat()
        if lib.dravik_stream_format_fill(ctypes.byref(check), encoded, 0, 0) != OK:
            raise ValueError(
                "fps must be frames per second above 0 and at most 1000, as 25, 29.97 (30000/1001) or "
                "'30000/1001' (numerator at most 1000000), not %r" % (fps,)
            )
        _raise_for(result, "dravik: the display aspect %d:%d" % display)
    return fractions.Fraction(stream_format.rate_numerator, stream_format.rate_denominator)


def _background(colour):
    try:
        red, green, blue = (operator.index(c) for c in colour)
    except (TypeError, ValueError):
        raise TypeError("background must be (red, green, blue), not %r" % (colour,)) from None
    if not all(0 <= c <= 255 for c in (red, green, blue)):
        raise ValueError("background components must be from 0 to 255, not %r" % (colour,))
    return red | green << 8 | blue << 16


class CancelEvent:
    """A cancel event: set it from any thread, and an append in progress stops
    before its next copy; later appends write nothing until it is cleared."""

    def __init__(self):
        self._event = lib.dravik_event_create()
        if not self._event:
            raise OSError("dravik: the system could not make an event")

    def set(self):
        self._call(lib.dravik_event_set)

    def clear(self):
        self._call(lib.dravik_event_reset)

    def _call(self, function):
        if not self._event:
            raise ValueError("the cancel event is closed")
        result = function(self._event)
        if result != OK:
            _raise_for(result, "dravik: the cancel event")

    def close(self):
        event, self._event = self._event, None
        if event:
            lib.dravik_event_close(event)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_event", None):
            self.close()


class Writer:
    """A YUV4MPEG2 stream (or raw I420 frames with framed=False) written to
    `output`: a path, a binary file object, or a file descriptor.

    The frame is width x height (the width is rounded up to a multiple of 4)
    at `fps` frames per second, meant as the dravik program's --fps means it:
    a number (23.976 and 29.97 are 24000/1001 and 30000/1001), a
    fractions.Fraction or a string such as "30000/1001", at most 1000.
    interlaced: None, "tff" or "bff"; aspect: the display aspect, as the
    program's --aspect, e.g. (16, 9), which writes the sample aspect that
    gives it (DVD's for DVD frames); sample_aspect: the header's sample aspect
    as it is, (numerator, denominator); chroma: None or "420jpeg";
    background: (red, green, blue) behind pictures smaller than the frame.

    One writer is used by one thread at a time; a CancelEvent may be set from
    any other thread. The library runs without the GIL, so other threads run
    while a writer writes."""

    def __init__(
        self,
        output,
        width,
        height,
        fps=25,
        *,
        framed=True,
        interlaced=None,
        aspect=None,
        sample_aspect=None,
        chroma=None,
        background=(0, 0, 0),
    ):
        self._writer = None
        self._lock = threading.Lock()
        if interlaced not in _INTERLACING:
            raise ValueError("interlaced must be None, 'tff' or 'bff', not %r" % (interlaced,))
        if chroma not in _CHROMA:
            raise ValueError("chroma must be None or '420jpeg', not %r" % (chroma,))
        framed = _boolean(framed, "framed")
        width = _int32(width, "width", 1)
        height = _int32(height, "height", 1)
        if height % 2 != 0:
            raise ValueError("height must be even, not %d (the chroma planes take two rows each)" % height)
        if 3 * ((width + 3) // 4 * 4) * height >= 2**31:
            raise ValueError(
                "a %dx%d frame is too large (3 x width x height must stay below 2^31)" % (width, height)
            )
        if aspect is not None and sample_aspect is not None:
            raise ValueError("give aspect (the display's) or sample_aspect (the header's), not both")
        display_aspect = None if aspect is None else _pair(aspect, "aspect", 1)
        sample_terms = (0, 0) if sample_aspect is None else _pair(sample_aspect, "sample_aspect", 0)
        stream_format = _library.StreamFormat(
            width, height, 0, 0, _INTERLACING[interlaced], sample_terms[0], sample_terms[1], _CHROMA[chroma]
        )
        rate = _fill_format(stream_format, fps, display_aspect)
        colour = _background(background)

        fd = None
        if isinstance(output, (str, bytes, os.PathLike)):
            # Truncated only once the opening succeeded: a refused opening leaves
            # a file as it was, and removes one that it created.
            existed = os.path.lexists(output)
            fd = os.open(output, os.O_WRONLY | os.O_CREAT | getattr(os, "O_BINARY", 0), 0o666)
            regular = stat.S_ISREG(os.fstat(fd).st_mode)
            try:
                handle = _output_from_descriptor(fd)
            except BaseException:
                os.close(fd)
                raise
        elif isinstance(output, int):
            handle = _output_from_descriptor(output)
        elif hasattr(output, "fileno"):
            try:
                descriptor = output.fileno()
            except (OSError, ValueError) as error:
                raise io.UnsupportedOperation(
                    "dravik: output %s has no file descriptor (%s); give a path, a file opened with "
                    "open(..., 'wb'), a pipe or a descriptor" % (type(output).__name__, error)
                ) from None
            if hasattr(output, "flush"):
                output.flush()
            handle = _output_from_descriptor(descriptor)
        else:
            raise TypeError(
                "output must be a path, a binary file object or a descriptor, not %s"
                % type(output).__name__
            )

        try:
            writer = lib.dravik_writer_create(1 if framed else 0)
            if not writer:
                lib.dravik_output_close(handle)
                raise MemoryError("dravik: no memory for a writer")
            result = lib.dravik_writer_open_stream(writer, handle, ctypes.byref(stream_format), colour)
            if result != OK:
                # A refused opening adopts nothing; any other failure adopted the output.
                if result in (ERROR_ARGUMENT, ERROR_REFUSED):
                    lib.dravik_output_close(handle)
                else:
                    lib.dravik_writer_close(writer)
                lib.dravik_writer_destroy(writer)
                if fd is not None and regular and not existed:
                    os.remove(output)
                _raise_for(
                    result,
                    "dravik: cannot open a %dx%d stream at %s frames per second" % (width, height, rate),
                )
            if fd is not None and regular:
                # The header went through a duplicate that shares this offset.
                os.ftruncate(fd, os.lseek(fd, 0, os.SEEK_CUR))
        finally:
            if fd is not None:
                os.close(fd)
        self._writer = writer
        frame_width, frame_height, frame_bytes = _library.i32(), _library.i32(), _library.u64()
        lib.dravik_writer_frame_size(
            writer, ctypes.byref(frame_width), ctypes.byref(frame_height), ctypes.byref(frame_bytes)
        )
        self.width = frame_width.value
        self.height = frame_height.value
        self.frame_bytes = frame_bytes.value
        self.fps = rate
        self.sample_aspect = (stream_format.aspect_numerator, stream_format.aspect_denominator)

    @property
    def closed(self):
        return self._writer is None

    def _acquire(self):
        if not self._lock.acquire(blocking=False):
            raise RuntimeError("dravik: this writer is in use by another thread")
        if self._writer is None:
            self._lock.release()
            raise ValueError("dravik: the writer is closed")

    def append(self, picture, frames=1, cancel=None, *, bottom_up=False, fit=None):
        """Writes `picture` as `frames` frames: a (height, width, 3) uint8 array
        of blue, green, red, top row first (bottom_up=True: bottom row first),
        C-contiguous. A picture of the frame size is used as it is. Another
        size, with fit=None: a smaller one is centred on the background, a
        larger one stretched over the frame (its shape not kept); with
        fit="letterbox", as the program's --fit letterbox: scaled to the
        largest size that keeps its shape on the screen (the sample aspect
        counted) and centred; fit="stretch": stretched over the whole frame.
        A set `cancel` event stops it between two copies. Returns the frames
        written: `frames`, or those before a cancel. A refused array raises
        TypeError or ValueError and writes nothing; a failed write raises
        OSError (BrokenPipeError for a closed pipe) whose frames_written
        counts the whole frames written before it."""
        if fit not in _FITS:
            raise ValueError("fit must be None, 'letterbox' or 'stretch', not %r" % (fit,))
        picture = _picture(picture, _boolean(bottom_up, "bottom_up"))
        count = _int32(frames, "frames", 0)
        if cancel is not None and not isinstance(cancel, CancelEvent):
            raise TypeError("cancel must be a dravik.CancelEvent or None, not %s" % type(cancel).__name__)
        event = None
        if cancel is not None:
            event = cancel._event
            if not event:
                raise ValueError("the cancel event is closed")
        self._acquire()
        try:
            picture = self._fitted(picture, fit)
            height, width = picture.shape[:2]
            return _append(self._writer, picture, width, height, count, event)
        finally:
            self._lock.release()

    def _fitted(self, picture, fit):
        """The picture (bottom row first) resampled for `fit`, or as it is."""
        height, width = picture.shape[:2]
        if fit is None or (width, height) == (self.width, self.height):
            return picture
        if fit == "stretch":
            target = (self.width, self.height)
        else:
            num, den = self.sample_aspect
            pixel_aspect = num / den if num > 0 and den > 0 else 1.0
            fitted_width, fitted_height = _library.i32(), _library.i32()
            result = lib.dravik_letterbox_size(
                width,
                height,
                self.width,
                self.height,
                pixel_aspect,
                ctypes.byref(fitted_width),
                ctypes.byref(fitted_height),
            )
            if result != OK:
                _raise_for(result, "dravik: fitting a %dx%d picture" % (width, height))
            target = (fitted_width.value, fitted_height.value)
        if target == (width, height):
            return picture
        return _resample(picture, width, height, target[0], target[1])

    def convert(self, picture, *, bottom_up=False):
        """Converts a picture of exactly the frame size into one I420 frame,
        returned as a (height * 3 // 2, width) uint8 array: the Y plane's rows,
        then Cb, then Cr. Nothing is written to the output."""
        picture = _picture(picture, _boolean(bottom_up, "bottom_up"))
        if picture.shape[:2] != (self.height, self.width):
            raise ValueError(
                "picture must have the frame size (%d, %d, 3), not %s"
                % (self.height, self.width, picture.shape)
            )
        frame = np.empty((self.height * 3 // 2, self.width), dtype=np.uint8)
        self._acquire()
        try:
            result = lib.dravik_writer_convert(
                self._writer, _bytes(picture), picture.nbytes, _bytes(frame), frame.nbytes
            )
        finally:
            self._lock.release()
        if result != OK:
            _raise_for(result, "dravik: converting the picture failed")
        return frame

    def close(self):
        """Ends the stream and closes the output. While another thread runs an
        append or convert on this writer, raises RuntimeError at once: set the
        append's cancel event, and close once it has returned."""
        if not self._lock.acquire(blocking=False):
            raise RuntimeError(
                "dravik: cannot close this writer while another thread writes with it; set that "
                "append's cancel event and close it once the append has returned"
            )
        try:
            writer, self._writer = self._writer, None
            if writer:
                lib.dravik_writer_close(writer)
                lib.dravik_writer_destroy(writer)
        finally:
            self._lock.release()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        if getattr(self, "_writer", None):
            self.close()


def resample(picture, width, height):
    """Scales a (rows, columns, 3) uint8 picture to `height` rows of `width`
    pixels rounded up to a multiple of 4, into a new array; rows keep their
    order."""
    try:
        picture = _picture(picture, bottom_up=True)
        new_width = _int32(width, "width", 1)
        new_height = _int32(height, "height", 1)
    except (TypeError, ValueError) as error:
        raise type(error)("dravik: cannot resample: %s" % error) from None
    rows, columns = picture.shape[:2]
    return _resample(picture, columns, rows, new_width, new_height)
