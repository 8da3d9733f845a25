"""Finds the Dravik library and declares the C door's calls to ctypes."""

import ctypes
import ctypes.util
import os
import sys

# The interface this package speaks: the library must have the same major
# version and at least this minor version.
_MAJOR = 0
_MINOR = 1

ENVIRONMENT_VARIABLE = "DRAVIK_LIBRARY"


class _Writer(ctypes.Structure):
    pass


class _Event(ctypes.Structure):
    pass


class StreamFormat(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("rate_numerator", ctypes.c_int32),
        ("rate_denominator", ctypes.c_int32),
        ("interlacing", ctypes.c_int32),
        ("aspect_numerator", ctypes.c_int32),
        ("aspect_denominator", ctypes.c_int32),
        ("chroma_siting", ctypes.c_int32),
    ]


WRITER = ctypes.POINTER(_Writer)
EVENT = ctypes.POINTER(_Event)
BYTES = ctypes.POINTER(ctypes.c_uint8)
i32 = ctypes.c_int32
u32 = ctypes.c_uint32
u64 = ctypes.c_uint64

# name: (result, arguments). Every call is __cdecl, so CDLL on both systems;
# CDLL releases the GIL for the length of each call.
_PROTOTYPES = {
    "dravik_version": (u32, []),
    "dravik_version_string": (ctypes.c_char_p, []),
    "dravik_result_text": (ctypes.c_char_p, [i32]),
    "dravik_last_error": (u32, []),
    "dravik_writer_create": (WRITER, [i32]),
    "dravik_writer_destroy": (None, [WRITER]),
    "dravik_writer_open_stream": (i32, [WRITER, ctypes.c_void_p, ctypes.POINTER(StreamFormat), u32]),
    "dravik_stream_format_fill": (i32, [ctypes.POINTER(StreamFormat), ctypes.c_char_p, i32, i32]),
    "dravik_letterbox_size": (
        i32,
        [i32, i32, i32, i32, ctypes.c_double, ctypes.POINTER(i32), ctypes.POINTER(i32)],
    ),
    "dravik_writer_frame_size": (
        i32,
        [WRITER, ctypes.POINTER(i32), ctypes.POINTER(i32), ctypes.POINTER(u64)],
    ),
    "dravik_writer_append": (i32, [WRITER, BYTES, u64, i32, i32, i32, EVENT]),
    "dravik_writer_convert": (i32, [WRITER, BYTES, u64, BYTES, u64]),
    "dravik_writer_copies_written": (i32, [WRITER, ctypes.POINTER(i32)]),
    "dravik_writer_close": (None, [WRITER]),
    "dravik_resample": (i32, [BYTES, u64, i32, i32, i32, i32, ctypes.POINTER(BYTES)]),
    "dravik_free": (None, [ctypes.c_void_p]),
    "dravik_event_create": (EVENT, []),
    "dravik_event_set": (i32, [EVENT]),
    "dravik_event_reset": (i32, [EVENT]),
    "dravik_event_close": (None, [EVENT]),
    "dravik_output_close": (None, [ctypes.c_void_p]),
}
if sys.platform != "win32":
    _PROTOTYPES["dravik_output_from_fd"] = (ctypes.c_void_p, [i32])


def _recorded():
    """The library the package was installed for (setup.py records it), if
    it is still there."""
    try:
        from ._where import LIBRARY
    except ImportError:
        return None
    return LIBRARY if LIBRARY and os.path.exists(LIBRARY) else None


def _candidates():
    """Where the library may be, most specific first."""
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [named]
    recorded = _recorded()
    if recorded:
        return [recorded]
    if sys.platform == "win32":
        return ["Dravik.dll"]
    # A tree installed with `cmake --install --prefix ~/.local` first, then
    # the system's (the Debian package's /usr/lib) by the loader's search.
    name = "libdravik.so.%d" % _MAJOR
    home = os.path.join(os.path.expanduser("~"), ".local", "lib", name)
    names = ([home] if os.path.exists(home) else []) + [name, os.path.join("/usr/lib", name)]
    found = ctypes.util.find_library("dravik")
    if found and found not in names:
        names.append(found)
    return names


def _load():
    global _loaded_from
    tried = []
    for name in _candidates():
        try:
            library = ctypes.CDLL(name)
        except OSError as error:
            tried.append("%s (%s)" % (name, error))
            continue
        _loaded_from = name
        break
    else:
        raise ImportError(
            "dravik: the Dravik library could not be loaded; tried %s. Install the library "
            "(the dravik Debian package, or Dravik.dll beside the program on Windows), or name "
            "its file in the environment variable %s." % ("; ".join(tried), ENVIRONMENT_VARIABLE)
        )
    for symbol, (result, arguments) in _PROTOTYPES.items():
        try:
            function = getattr(library, symbol)
        except AttributeError:
            raise ImportError(
                "dravik: %s has no %s: it is too old for this package" % (library._name, symbol)
            ) from None
        function.restype = result
        function.argtypes = arguments
    version = library.dravik_version()
    major, minor = version >> 16, (version >> 8) & 0xFF
    if major != _MAJOR or minor < _MINOR:
        raise ImportError(
            "dravik: %s is version %s; this package needs %d.%d or a later %d.x"
            % (library._name, library.dravik_version_string().decode(), _MAJOR, _MINOR, _MAJOR)
        )
    return library


_loaded_from = None
lib = _load()


class _Show(ctypes.Structure):
    pass


SHOW = ctypes.POINTER(_Show)
i64 = ctypes.c_int64
# frames written, frames in all, context; __cdecl as every call of the door.
PROGRESS = ctypes.CFUNCTYPE(None, i64, i64, ctypes.c_void_p)

_SHOW_PROTOTYPES = {
    "dravik_show_create": (i32, [ctypes.c_char_p, ctypes.POINTER(SHOW)]),
    "dravik_show_destroy": (None, [SHOW]),
    "dravik_show_add_file": (i32, [SHOW, ctypes.c_char_p, ctypes.c_char_p]),
    "dravik_show_add_pixels": (i32, [SHOW, BYTES, u64, i32, i32, i32, i32, i32, ctypes.c_char_p]),
    "dravik_show_measure": (i32, [SHOW, ctypes.POINTER(i32), ctypes.POINTER(i64), ctypes.POINTER(i64)]),
    "dravik_show_write_file": (i32, [SHOW, ctypes.c_char_p, PROGRESS, ctypes.c_void_p, EVENT]),
    "dravik_show_write_output": (i32, [SHOW, ctypes.c_void_p, PROGRESS, ctypes.c_void_p, EVENT]),
    "dravik_show_warnings": (ctypes.c_char_p, [SHOW]),
    "dravik_show_last_error": (ctypes.c_char_p, []),
}

_show_lib = None


def _show_candidates():
    """The show's library beside the writer's that was loaded, else by name."""
    if sys.platform == "win32":
        names = ["dravik_show.dll"]
    else:
        names = ["libdravik_show.so.%d" % _MAJOR, "libdravik_show.so"]
    folder = os.path.dirname(_loaded_from or "")
    beside = [os.path.join(folder, name) for name in names if folder and os.path.exists(os.path.join(folder, name))]
    return beside + names


def show_lib():
    """The show engine's C door (libdravik_show.so.0, dravik_show.dll), loaded
    on first use, so that a writer alone needs no more than the writer."""
    global _show_lib
    if _show_lib is not None:
        return _show_lib
    tried = []
    for name in _show_candidates():
        try:
            library = ctypes.CDLL(name)
        except OSError as error:
            tried.append("%s (%s)" % (name, error))
            continue
        break
    else:
        raise OSError(
            "dravik: the show's library could not be loaded; tried %s. It is installed with the "
            "writer's (the dravik Debian package, or dravik_show.dll beside Dravik.dll)" % "; ".join(tried)
        )
    for symbol, (result, arguments) in _SHOW_PROTOTYPES.items():
        function = getattr(library, symbol)
        function.restype = result
        function.argtypes = arguments
    _show_lib = library
    return library
