import hashlib
import os
import shutil
import struct
import subprocess
import threading

import numpy as np
import pytest

import dravik

# The show that tests/capi/show_door_stream.c writes through the C door, and
# the SHA-256 of its stream there (tests/capi/show_door_stream.sha256).
C_DOOR_SHOW_DIGEST = "712a6eaac82f79ae40a29317eb95ede569ce7f19b911ad193558fad01db7a6a9"
SETTINGS = dict(size=(64, 48), fps=25, background=(0x30, 0x50, 0x70), crossfade=0.2)
OPTIONS = ["--size", "64x48", "--fps", "25", "--background", "#305070", "--crossfade", "0.2"]


def gradient(count, step):
    i = np.arange(count, dtype=np.int64)
    return ((i * step + i // 3) % 251).astype(np.uint8)


def door_pictures():
    """The C test's three pictures as (top-down array, its channels, seconds,
    settings): BGR stored bottom row first, RGB rows 128 bytes apart, BGR."""
    first = gradient(30 * 20 * 3, 7).reshape(20, 30, 3)[::-1]
    buffer = gradient(128 * 30, 13)
    second = np.lib.stride_tricks.as_strided(buffer, shape=(30, 40, 3), strides=(128, 3, 1))
    third = gradient(50 * 40 * 3, 3).reshape(40, 50, 3)
    return [(first, "bgr", 0.4, {}), (second, "rgb", 0.4, {"motion": "zoom-in"}),
            (third, "bgr", 0.2, {"fade_out": 0.2})]


def write_bmp(path, picture_bgr):
    height, width = picture_bgr.shape[:2]
    row = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for line in picture_bgr[::-1]:
        pixels += line.tobytes() + bytes(row - width * 3)
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(pixels), 0, 0, 54, 40, width, height, 1, 24, 0,
                         len(pixels), 0, 0, 0, 0)
    path.write_bytes(header + bytes(pixels))


def program():
    library = os.environ.get("DRAVIK_LIBRARY")
    found = os.path.join(os.path.dirname(library), "dravik") if library else shutil.which("dravik")
    if not found or not os.path.exists(found):
        pytest.skip("the dravik program is not beside the library")
    return found


def digest(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def test_the_same_show_through_python_the_program_and_the_c_door(tmp_path):
    show = dravik.Show(**SETTINGS)
    by_file = dravik.Show(**SETTINGS)
    lines = []
    for number, (picture, channels, seconds, settings) in enumerate(door_pictures(), 1):
        show.add(picture, seconds, channels=channels, **settings)
        bgr = picture if channels == "bgr" else picture[..., ::-1]
        write_bmp(tmp_path / ("%d.bmp" % number), np.ascontiguousarray(bgr))
        by_file.add(tmp_path / ("%d.bmp" % number), seconds, **settings)
        lines.append("%d.bmp %s %s" % (number, seconds, " ".join(
            "%s=%s" % (k.replace("_", "-"), v) for k, v in settings.items())))
    (tmp_path / "show.txt").write_text("\n".join(lines) + "\n")
    assert show.write(tmp_path / "arrays.y4m") and by_file.write(tmp_path / "files.y4m")
    subprocess.run([program(), "-q", *OPTIONS, "--list", str(tmp_path / "show.txt"),
                    "-o", str(tmp_path / "program.y4m")], check=True)
    assert {digest(tmp_path / name) for name in ("arrays.y4m", "files.y4m", "program.y4m")} == {
        C_DOOR_SHOW_DIGEST}


def test_plan_progress_and_outputs(tmp_path, stream):
    show = dravik.Show(size=(32, 24), fps=25, duration=2)
    picture = np.zeros((8, 10, 3), np.uint8)
    show.add(picture, 1.5).add(picture[:, ::-1], caption=None).add(picture, 0.52, motion="pan")
    # 1.5 s, 2 s (the show's duration) and 0.52 s at 25 frames per second.
    assert (len(show), show.frames, show.duration) == (3, 38 + 50 + 13, 4.04)
    calls = []
    assert show.write(stream, progress=lambda written, total: calls.append((written, total)))
    assert calls[-1] == (101, 101) and calls == sorted(calls)
    # A file object and a descriptor take the same bytes.
    with open(tmp_path / "object.y4m", "wb") as file:
        file.write(b"")
        show.write(file)
    with open(tmp_path / "fd.y4m", "wb") as file:
        show.write(file.fileno())
    assert (tmp_path / "object.y4m").read_bytes() == stream.read_bytes() == (tmp_path / "fd.y4m").read_bytes()


@pytest.mark.parametrize("settings, words", [
    (dict(size=(63, 48)), "the width must be even"),
    (dict(fps=0), "--fps 0"),
    (dict(crossfade="1s"), "--crossfade 1s"),
    (dict(motion="spin"), "--motion spin"),
    (dict(zoom=2), "unknown option --zoom"),
    (dict(output="show.y4m"), "output is not a setting"),
])
def test_settings_that_cannot_be_used_are_refused_in_the_programs_words(settings, words):
    with pytest.raises(ValueError, match=words):
        dravik.Show(**settings)


def test_bad_arguments_write_nothing(tmp_path):
    show = dravik.Show(size=(32, 24))
    with pytest.raises(ValueError, match="no pictures"):
        show.write(tmp_path / "empty.y4m")
    with pytest.raises(ValueError, match=r"harbour\.jpg: crossfade=1s"):
        show.add("harbour.jpg", crossfade="1s")
    with pytest.raises(ValueError, match="picture 1: .*not a duration"):
        show.add(np.zeros((4, 4, 3), np.uint8), seconds="soon")
    with pytest.raises(TypeError):
        show.add(np.zeros((4, 4, 3), np.float32))
    with pytest.raises(TypeError):
        show.add(42)
    with pytest.raises(ValueError, match="channels"):
        show.add(np.zeros((4, 4, 3), np.uint8), channels="rgba")
    assert len(show) == 0
    show.add(np.zeros((4, 4, 3), np.uint8), 0.2)
    with pytest.raises(ValueError, match=r"photo\.jpg"):
        show.write(tmp_path / "photo.jpg")
    earlier = tmp_path / "earlier.y4m"
    earlier.write_bytes(b"earlier")
    show.add(tmp_path / "missing.png", 0.2)
    with pytest.raises(OSError, match=r"missing\.png"):
        show.write(earlier)
    assert earlier.read_bytes() == b"earlier"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["earlier.y4m"]
    # With keep_going the picture is skipped, and said so.
    skipping = dravik.Show(size=(32, 24), keep_going=True)
    skipping.add(tmp_path / "missing.png", 0.2).add(np.zeros((4, 4, 3), np.uint8), 0.2)
    assert skipping.write(tmp_path / "skipped.y4m")
    assert len(skipping.warnings) == 1 and skipping.warnings[0].startswith("skipped ")


def test_cancel_from_another_thread_ends_on_a_whole_frame(stream):
    show = dravik.Show(size=(32, 24), fps=25, crossfade=0.5)
    for shade in (0, 255):
        show.add(np.full((8, 10, 3), shade, np.uint8), 20)
    cancel = dravik.CancelEvent()
    started = threading.Event()
    canceller = threading.Thread(target=lambda: (started.wait(10), cancel.set()))
    canceller.start()
    # The progress function runs on the writing thread; the event is set on another.
    assert show.write(stream, progress=lambda written, total: written >= 25 and started.set(),
                      cancel=cancel) is False
    canceller.join()
    header, _, body = stream.read_bytes().partition(b"\n")
    record = 6 + 32 * 24 * 3 // 2
    assert len(body) % record == 0 and 25 <= len(body) // record < show.frames


def test_an_exception_in_progress_stops_the_show_and_is_raised(stream):
    show = dravik.Show(size=(32, 24), fps=25)
    show.add(np.zeros((8, 10, 3), np.uint8), 10)

    def fail(written, total):
        raise KeyError("stop")

    with pytest.raises(KeyError):
        show.write(stream, progress=fail)


def test_the_readme_show_of_a_folder_of_heic_and_jpeg_photos(tmp_path):
    """python/README.md's five lines, at a small size, into a video where the
    library has the encoder, else a stream."""
    samples = os.environ.get("DRAVIK_SAMPLES")
    seeds = os.path.join(os.path.dirname(program()), "dravik_make_reader_seeds")
    if not samples or not os.path.exists(seeds):
        pytest.skip("the samples and the test pictures' maker are not at hand")
    holiday = tmp_path / "holiday"
    holiday.mkdir()
    subprocess.run([seeds, str(tmp_path)], check=True)
    shutil.copy(tmp_path / "hevc_16x16.heic", holiday / "boat.HEIC")
    for name in ("harbour.jpg", "lighthouse.jpg"):
        shutil.copy(os.path.join(samples, name), holiday / name)
    (holiday / "notes.txt").write_text("not a picture")

    show = dravik.Show(size=(320, 180), fps=25, crossfade=0.2, motion="auto", sort="date")
    show.add(holiday, seconds=0.6)
    assert (len(show), show.duration, show.frames) == (3, 1.8, 45)
    encoder = os.path.exists(os.path.join(os.path.dirname(program()), "dravik-encoder.so"))
    output = tmp_path / ("holiday.mp4" if encoder else "holiday.y4m")
    assert show.write(output)
    if encoder:
        ffprobe = shutil.which("ffprobe")
        assert ffprobe, "ffprobe is needed (Debian package ffmpeg)"
        counted = subprocess.run([ffprobe, "-v", "error", "-count_frames", "-show_entries",
                                  "stream=width,nb_read_frames", "-of", "csv=p=0", str(output)],
                                 check=True, capture_output=True, text=True).stdout.split()
        assert counted == ["320,45"]
    else:
        assert output.stat().st_size == 45 * (6 + 320 * 180 * 3 // 2) + len(output.read_bytes().split(b"\n")[0]) + 1
