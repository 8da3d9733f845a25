import errno
import fractions
import os
import select
import shutil
import stat
import subprocess
import sys
import threading

import numpy as np
import pytest

import dravik
from conftest import frames, probe

BLUE, GREEN, RED, WHITE = [255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255]


def picture(height, width, colour=(0, 0, 0)):
    out = np.empty((height, width, 3), np.uint8)
    out[:] = colour
    return out


def test_stream_is_read_back_by_ffprobe(stream):
    with dravik.Writer(stream, 320, 240, fps=fractions.Fraction(24000, 1001), interlaced="tff") as writer:
        assert writer.append(picture(240, 320, RED), frames=3) == 3
        writer.append(picture(100, 500, GREEN), frames=2)
    seen = probe(stream)
    assert (seen["width"], seen["height"]) == (320, 240)
    assert seen["r_frame_rate"] == "24000/1001"
    assert seen["field_order"] == "tt"
    assert seen["nb_read_frames"] == "5"


def test_stream_into_a_reading_program(tmp_path):
    """The encoder case: a pipe into another program, here ffprobe reading its standard input."""
    ffprobe = shutil.which("ffprobe")
    assert ffprobe, "ffprobe is needed (Debian package ffmpeg)"
    reader = subprocess.Popen(
        [ffprobe, "-v", "error", "-count_frames", "-show_entries", "stream=width,height,nb_read_frames",
         "-of", "csv=p=0", "-"],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
    )
    with reader.stdin, dravik.Writer(reader.stdin, 640, 480) as writer:
        writer.append(picture(480, 640, GREEN), frames=30)
    seen = reader.stdout.read()
    assert reader.wait(60) == 0 and seen.strip() == "640,480,30"


def test_header_carries_the_whole_format(stream):
    with dravik.Writer(stream, 722, 480, fps="30000/1001", sample_aspect=(10, 11), chroma="420jpeg") as writer:
        assert (writer.width, writer.height) == (724, 480)
    header, written = frames(stream)
    assert header == "YUV4MPEG2 W724 H480 F30000:1001 Ip A10:11 C420jpeg"
    assert written == []


def test_raw_writer_writes_frames_alone(stream):
    with dravik.Writer(stream, 64, 48, framed=False) as writer:
        writer.append(picture(48, 64, WHITE), frames=4)
        assert writer.frame_bytes == 64 * 48 * 3 // 2
    data = stream.read_bytes()
    assert len(data) == 4 * 64 * 48 * 3 // 2
    assert data[0] == 235


@pytest.mark.parametrize("bottom_up", [False, True])
def test_rows_are_top_first_unless_bottom_up(stream, bottom_up):
    top_white = picture(48, 64)
    top_white[:24] = WHITE
    with dravik.Writer(stream, 64, 48) as writer:
        writer.append(top_white, bottom_up=bottom_up)
    (luma,) = [frame[:48] for frame in frames(stream)[1]]
    first, last = (16, 235) if bottom_up else (235, 16)
    assert (luma[0] == first).all() and (luma[47] == last).all()


@pytest.mark.parametrize("colour, plane", [(BLUE, "cb"), (RED, "cr")])
def test_channels_are_blue_green_red(stream, colour, plane):
    with dravik.Writer(stream, 64, 48) as writer:
        writer.append(picture(48, 64, colour))
    (frame,) = frames(stream)[1]
    chroma = frame[48:].reshape(-1)
    cb, cr = chroma[: chroma.size // 2], chroma[chroma.size // 2:]
    strong, weak = (cb, cr) if plane == "cb" else (cr, cb)
    assert (strong > 200).all() and (weak < 128).all()


def test_smaller_picture_is_centred_on_the_background(stream):
    with dravik.Writer(stream, 64, 48, background=(255, 255, 255)) as writer:
        writer.append(picture(16, 32))
    (frame,) = frames(stream)[1]
    assert frame[0, 0] == 235 and frame[24, 32] == 16


def test_convert_gives_the_frame_that_append_writes(stream):
    top_white = picture(48, 64)
    top_white[:10] = WHITE
    with dravik.Writer(stream, 64, 48) as writer:
        converted = writer.convert(top_white)
        writer.append(top_white)
        with pytest.raises(ValueError, match="frame size"):
            writer.convert(picture(48, 60))
    assert converted.shape == (72, 64)
    np.testing.assert_array_equal(converted, frames(stream)[1][0])


BAD_PICTURES = [
    ([[[0, 0, 0]]], TypeError, "numpy array"),
    (np.zeros((48, 64, 3), np.float32), TypeError, "uint8"),
    (np.zeros((48, 64, 3), np.uint16), TypeError, "uint8"),
    (np.zeros((48, 64), np.uint8), ValueError, "shape"),
    (np.zeros((48, 64, 4), np.uint8), ValueError, "shape"),
    (np.zeros((0, 64, 3), np.uint8), ValueError, "empty"),
    (np.zeros((48, 128, 3), np.uint8)[:, ::2], ValueError, "C-contiguous"),
    (np.asfortranarray(np.zeros((48, 64, 3), np.uint8)), ValueError, "C-contiguous"),
]


@pytest.mark.parametrize("bad, error, message", BAD_PICTURES)
def test_bad_arrays_are_refused_and_nothing_is_written(stream, bad, error, message):
    with dravik.Writer(stream, 64, 48) as writer:
        header = stream.stat().st_size
        with pytest.raises(error, match=message):
            writer.append(bad, frames=2)
        assert stream.stat().st_size == header


def test_a_picture_too_large_for_the_writer_is_refused_before_it_is_copied(stream):
    import resource

    huge = np.zeros((26800, 26800, 3), np.uint8)  # 2.15 GB, its pages never touched
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with dravik.Writer(stream, 64, 48) as writer:
        header = stream.stat().st_size
        for bottom_up in (False, True):
            for fit in (None, "letterbox"):
                with pytest.raises(ValueError, match="26800x26800 pixels take 2154720000 bytes"):
                    writer.append(huge, bottom_up=bottom_up, fit=fit)
        assert stream.stat().st_size == header
    grown_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    assert grown_kib < 256 * 1024, "the picture was copied"


@pytest.mark.parametrize(
    "arguments, error, message",
    [
        (dict(frames=-1), ValueError, "frames"),
        (dict(frames=1.5), TypeError, "frames"),
        (dict(cancel=threading.Event()), TypeError, "CancelEvent"),
    ],
)
def test_bad_arguments_are_refused_and_nothing_is_written(stream, arguments, error, message):
    with dravik.Writer(stream, 64, 48) as writer:
        header = stream.stat().st_size
        with pytest.raises(error, match=message):
            writer.append(picture(48, 64), **arguments)
        assert stream.stat().st_size == header


# The calls under append and resample, on a buffer of any kind: a 64 x 48 picture.
PICTURE_CALLS = {
    "append": lambda writer, data: dravik._writer._append(writer._writer, data, 64, 48, 1, None),
    "resample": lambda writer, data: dravik._writer._resample(data, 64, 48, 32, 24),
}


@pytest.mark.parametrize("call", sorted(PICTURE_CALLS))
def test_a_bytes_object_one_byte_short_is_refused_and_exactly_enough_works(stream, call):
    data = bytes(range(256)) * 36  # 3 x 64 x 48
    with dravik.Writer(stream, 64, 48) as writer:
        header = stream.stat().st_size
        with pytest.raises(ValueError, match="a 64x48 picture needs 9216 bytes; the buffer holds 9215"):
            PICTURE_CALLS[call](writer, data[:-1])
        assert stream.stat().st_size == header
        result = PICTURE_CALLS[call](writer, data)
        expected = writer.convert(np.frombuffer(data, np.uint8).reshape(48, 64, 3), bottom_up=True)
    written = frames(stream)[1]
    if call == "append":
        assert len(written) == 1
        np.testing.assert_array_equal(written[0], expected)
    else:
        assert written == [] and result.shape == (24, 32, 3)


@pytest.mark.parametrize(
    "arguments, message",
    [
        (dict(width=64, height=47), "height must be even, not 47"),
        (dict(width=40000, height=40000), "a 40000x40000 frame is too large"),
        (dict(width=0, height=48), "width"),
        (dict(width=64, height=48, fps=0), "fps"),
        (dict(width=64, height=48, interlaced="yes"), "interlaced"),
        (dict(width=64, height=48, sample_aspect=(1, 0)), "cannot open"),
        (dict(width=64, height=48, fps=1001), "fps must be frames per second"),
        (dict(width=64, height=48, aspect=(16, 9), sample_aspect=(1, 1)), "not both"),
        (dict(width=64, height=48, background=(0, 0, 256)), "background"),
    ],
)
def test_refused_opening_leaves_no_file(stream, arguments, message):
    with pytest.raises(ValueError, match=message):
        dravik.Writer(stream, **arguments)
    assert not stream.exists()


def test_refused_opening_leaves_an_existing_file_as_it_was(stream):
    stream.write_bytes(b"keep me")
    with pytest.raises(ValueError):
        dravik.Writer(stream, 64, 47)
    assert stream.read_bytes() == b"keep me"


def test_opening_replaces_an_existing_file(stream):
    stream.write_bytes(b"x" * 100_000)
    with dravik.Writer(stream, 64, 48) as writer:
        writer.append(picture(48, 64))
    header, written = frames(stream)
    assert header.startswith("YUV4MPEG2 W64 H48") and len(written) == 1


@pytest.fixture
def full_device(tmp_path):
    """A node of the always-full device of our own, so a fault cannot remove
    the system's."""
    path = tmp_path / "full"
    try:
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        os.close(os.open(path, os.O_WRONLY))
    except OSError as error:
        pytest.skip("no device node of our own here: %s" % error)
    return path


def test_full_device_fails_in_words_and_stays_a_device(full_device):
    with pytest.raises(OSError, match="No space left on device") as failure:
        dravik.Writer(full_device, 64, 48)
    assert failure.value.errno == errno.ENOSPC
    assert stat.S_ISCHR(os.stat(full_device).st_mode)


def test_file_object_stays_open_after_the_writer(stream):
    with open(stream, "wb") as out:
        out.write(b"")
        with dravik.Writer(out, 64, 48, framed=False) as writer:
            writer.append(picture(48, 64))
        out.write(b"end")
    assert stream.read_bytes()[-3:] == b"end"
    assert stream.stat().st_size == 64 * 48 * 3 // 2 + 3


def test_closed_writer_refuses_appends(stream):
    writer = dravik.Writer(stream, 64, 48)
    writer.close()
    writer.close()
    assert writer.closed
    with pytest.raises(ValueError, match="closed"):
        writer.append(picture(48, 64))


def test_write_to_a_closed_pipe_raises_broken_pipe():
    read_end, write_end = os.pipe()
    try:
        with dravik.Writer(write_end, 64, 48) as writer:
            os.close(read_end)
            read_end = None
            with pytest.raises(BrokenPipeError, match="writing the stream failed") as failure:
                writer.append(picture(48, 64), frames=2)
            assert "system error" not in str(failure.value)
            assert failure.value.frames_written == 0
    finally:
        os.close(write_end)
        if read_end is not None:
            os.close(read_end)


def test_cancel_from_another_thread_stops_between_frames():
    """The writing thread blocks on a full pipe while this thread reads, so the
    test only ends if the library runs without the GIL."""
    width, height, many = 64, 48, 1_000_000
    record = 6 + width * height * 3 // 2
    read_end, write_end = os.pipe()
    writer = dravik.Writer(write_end, width, height)
    os.close(write_end)
    cancel = dravik.CancelEvent()
    failures = []
    counted = []

    def write():
        try:
            counted.append(writer.append(picture(height, width, WHITE), frames=many, cancel=cancel))
        except Exception as error:  # reported by the main thread
            failures.append(error)
        finally:
            writer.close()

    thread = threading.Thread(target=write)
    thread.start()
    received = bytearray()
    try:
        while len(received) < 20 * record:
            assert select.select([read_end], [], [], 30)[0], "no data from the writing thread"
            received += os.read(read_end, 1 << 16)
        with pytest.raises(RuntimeError, match="in use by another thread"):
            writer.append(picture(height, width))
        cancel.set()
        while True:
            assert select.select([read_end], [], [], 30)[0], "the writer did not stop"
            chunk = os.read(read_end, 1 << 16)
            if not chunk:
                break
            received += chunk
    finally:
        cancel.set()
        thread.join(30)
        os.close(read_end)
    assert not thread.is_alive() and not failures
    header = received.index(b"\n") + 1
    written, rest = divmod(len(received) - header, record)
    assert rest == 0 and 20 <= written < many
    assert counted == [written]
    cancel.close()


def test_set_event_stops_later_appends_until_cleared(stream):
    with dravik.CancelEvent() as cancel, dravik.Writer(stream, 64, 48) as writer:
        cancel.set()
        writer.append(picture(48, 64), frames=5, cancel=cancel)
        cancel.clear()
        writer.append(picture(48, 64), frames=2, cancel=cancel)
    assert len(frames(stream)[1]) == 2


def bmp(path, height, width):
    """A 24-bit BMP of one grey, for the dravik program."""
    row = (width * 3 + 3) // 4 * 4
    size = 54 + row * height
    header = b"BM" + size.to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    path.write_bytes(header + info + bytes([128]) * (row * height))


# fps and the display aspect, and the header tokens the command line writes for them.
WORDS = [
    (23.976, None, (720, 576), "F24000:1001", "A0:0"),
    ("29.97", (4, 3), (720, 480), "F30000:1001", "A10:11"),
    (25, (16, 9), (720, 576), "F25:1", "A118:81"),
    (fractions.Fraction(50, 2), (16, 9), (704, 480), "F25:1", "A40:33"),
    (12.5, (16, 9), (640, 480), "F25:2", "A4:3"),
    ("30000/1001", (1, 1), (718, 576), "F30000:1001", "A4:5"),
]


@pytest.mark.parametrize("fps, aspect, size, rate, sample", WORDS)
def test_rate_and_aspect_mean_what_the_command_line_means(tmp_path, fps, aspect, size, rate, sample):
    stream = tmp_path / "python.y4m"
    with dravik.Writer(stream, *size, fps=fps, aspect=aspect) as writer:
        assert writer.sample_aspect == tuple(int(t) for t in sample[1:].split(":"))
    tokens = frames(stream)[0].split()
    assert (tokens[3], tokens[5]) == (rate, sample)
    # The same words to the program give the same header.
    program = os.path.join(os.path.dirname(os.environ["DRAVIK_LIBRARY"]), "dravik")
    if not os.path.exists(program):
        pytest.skip("no dravik program beside the library")
    bmp(tmp_path / "grey.bmp", 4, 4)
    words = ["--size", "%dx%d" % size, "--fps", str(fps)] + (["--aspect", "%d:%d" % aspect] if aspect else [])
    subprocess.run(
        [program, "-q", *words, "-d", "0.1", "-o", str(tmp_path / "cli.y4m"), str(tmp_path / "grey.bmp")],
        check=True,
        capture_output=True,
    )
    cli = (tmp_path / "cli.y4m").read_bytes().partition(b"\n")[0].decode().split()
    assert (cli[3], cli[5]) == (rate, sample)


def test_sample_aspect_is_written_as_given(stream):
    with dravik.Writer(stream, 720, 576, sample_aspect=(16, 15)) as writer:
        assert writer.sample_aspect == (16, 15)
    assert frames(stream)[0].split()[5] == "A16:15"


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: dravik.Writer(s, 64, 48, framed="yes"), "framed must be True or False"),
        (lambda s: dravik.Writer(s, True, 48), "width must be an integer"),
        (lambda s: dravik.Writer(s, 64, 48, fps=True), "fps must be a number"),
        (lambda s: dravik.Writer(s, 64, 48, fps=[25]), "fps must be a number"),
        (lambda s: dravik.Writer(s, 64, 48, aspect=(16.0, 9)), "aspect term must be an integer"),
        (lambda s: dravik.Writer(s, 64, 48).append(picture(48, 64), frames=True), "frames must be an integer"),
        (lambda s: dravik.Writer(s, 64, 48).append(picture(48, 64), bottom_up="yes"), "bottom_up must be"),
        (lambda s: dravik.Writer(s, 64, 48).convert(picture(48, 64), bottom_up=1), "bottom_up must be"),
        (lambda s: dravik.resample(picture(4, 4), 8.0, 8), "cannot resample: width must be an integer"),
        (lambda s: dravik.resample([1, 2], 8, 8), "cannot resample: picture must be a numpy array"),
    ],
)
def test_values_of_the_wrong_type_raise_type_error(stream, call, message):
    with pytest.raises(TypeError, match=message):
        call(stream)


def test_resample_refusals_speak_of_resampling():
    with pytest.raises(ValueError, match="cannot resample: width must be from 1"):
        dravik.resample(picture(4, 4), 0, 8)
    with pytest.raises(ValueError, match="cannot resample: picture is empty"):
        dravik.resample(picture(0, 4), 8, 8)


def test_file_object_without_a_descriptor_is_refused_in_words():
    import io

    with pytest.raises(io.UnsupportedOperation, match="BytesIO has no file descriptor"):
        dravik.Writer(io.BytesIO(), 64, 48)


@pytest.mark.parametrize(
    "fit, size, fitted",
    [
        ("letterbox", (32, 8), (64, 16)),  # twice as large, keeping 4:1, centred
        ("letterbox", (16, 48), (16, 48)),  # as high as the frame already: centred across
        ("letterbox", (128, 24), (64, 12)),  # larger, kept 16:3
        ("stretch", (32, 8), (64, 48)),  # the whole frame
    ],
)
def test_fit_places_a_picture_as_the_command_line_does(stream, fit, size, fitted):
    source = np.random.default_rng(5).integers(0, 256, (size[1], size[0], 3), np.uint8)
    with dravik.Writer(stream, 64, 48) as writer:
        writer.append(source, fit=fit)
        width, height = fitted
        scaled = dravik.resample(source, width, height)
        expected = np.zeros((48, 64, 3), np.uint8)
        row, column = (48 - height) // 2, (64 - width) // 2
        expected[row : row + height, column : column + width] = scaled
        wanted = writer.convert(expected)
        with pytest.raises(ValueError, match="fit must be"):
            writer.append(source, fit="cover")
    written = frames(stream)[1]
    assert len(written) == 1
    np.testing.assert_array_equal(written[0], wanted)


def test_close_from_another_thread_raises_at_once():
    read_end, write_end = os.pipe()
    cancel = dravik.CancelEvent()
    writer = dravik.Writer(write_end, 64, 48)
    os.close(write_end)
    appending = threading.Thread(target=lambda: writer.append(picture(48, 64), frames=1_000_000, cancel=cancel))
    appending.start()
    outcome = []

    def close():
        try:
            writer.close()
            outcome.append("closed")
        except RuntimeError as error:
            outcome.append(str(error))

    try:
        # The header is written by the opening: wait for the append's first frame.
        seen = b""
        while b"FRAME" not in seen:
            assert select.select([read_end], [], [], 30)[0], "the append never started"
            seen += os.read(read_end, 1 << 16)
        closer = threading.Thread(target=close)
        closer.start()
        closer.join(10)
        assert not closer.is_alive(), "close() waited for the append"
        assert outcome and "another thread" in outcome[0]
    finally:
        cancel.set()
        while appending.is_alive():
            if select.select([read_end], [], [], 0.1)[0]:
                os.read(read_end, 1 << 20)
        appending.join()
    writer.close()
    assert writer.closed
    os.close(read_end)
    cancel.close()


def test_library_installed_under_home_is_found_without_the_variable(tmp_path):
    built = os.path.dirname(os.path.realpath(os.environ["DRAVIK_LIBRARY"]))
    lib = tmp_path / ".local" / "lib"
    lib.mkdir(parents=True)
    for name in ("libdravik.so.0", "libtessaline.so.0"):
        shutil.copy(os.path.join(built, name), lib / name)
    environment = {k: v for k, v in os.environ.items() if k != "DRAVIK_LIBRARY"}
    environment["HOME"] = str(tmp_path)
    loaded = subprocess.run(
        # As a package installed without a record of its library.
        [sys.executable, "-c",
         "import sys; sys.modules['dravik._where'] = None; import dravik._library as l; print(l.lib._name)"],
        env=environment,
        check=True,
        capture_output=True,
        text=True,
    ).stdout.strip()
    assert loaded == str(lib / "libdravik.so.0")
