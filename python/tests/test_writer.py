import errno
import fractions
import os
import select
import shutil
import stat
import subprocess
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
        writer.append(picture(240, 320, RED), frames=3)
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
    with dravik.Writer(stream, 722, 480, fps="30000/1001", aspect=(10, 11), chroma="420jpeg") as writer:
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
        (dict(width=64, height=47), "cannot open a 64x47 stream"),
        (dict(width=0, height=48), "width"),
        (dict(width=64, height=48, fps=0), "fps"),
        (dict(width=64, height=48, interlaced="yes"), "interlaced"),
        (dict(width=64, height=48, aspect=(1, 0)), "cannot open"),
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
            with pytest.raises(BrokenPipeError, match="writing the stream failed"):
                writer.append(picture(48, 64), frames=2)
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

    def write():
        try:
            writer.append(picture(height, width, WHITE), frames=many, cancel=cancel)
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
    cancel.close()


def test_set_event_stops_later_appends_until_cleared(stream):
    with dravik.CancelEvent() as cancel, dravik.Writer(stream, 64, 48) as writer:
        cancel.set()
        writer.append(picture(48, 64), frames=5, cancel=cancel)
        cancel.clear()
        writer.append(picture(48, 64), frames=2, cancel=cancel)
    assert len(frames(stream)[1]) == 2
