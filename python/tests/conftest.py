import json
import shutil
import subprocess

import numpy as np
import pytest


def probe(path):
    """What ffprobe reads from a stream: size, rate and frames decoded."""
    ffprobe = shutil.which("ffprobe")
    assert ffprobe, "ffprobe is needed (Debian package ffmpeg)"
    out = subprocess.run(
        [ffprobe, "-v", "error", "-count_frames", "-select_streams", "v:0", "-of", "json",
         "-show_entries", "stream=width,height,r_frame_rate,nb_read_frames,field_order", str(path)],
        check=True, capture_output=True, text=True,
    ).stdout
    return json.loads(out)["streams"][0]


def frames(path):
    """The header line and the I420 frames of a framed stream, each frame as
    a (height * 3 // 2, width) array."""
    data = path.read_bytes()
    header, _, body = data.partition(b"\n")
    tokens = header.split()
    assert tokens[0] == b"YUV4MPEG2"
    width = int(next(t[1:] for t in tokens if t.startswith(b"W")))
    height = int(next(t[1:] for t in tokens if t.startswith(b"H")))
    size = width * height * 3 // 2
    record = len(b"FRAME\n") + size
    assert len(body) % record == 0, "the stream ends inside a frame"
    out = []
    for start in range(0, len(body), record):
        assert body[start:start + 6] == b"FRAME\n"
        out.append(np.frombuffer(body, np.uint8, size, start + 6).reshape(height * 3 // 2, width))
    return header.decode(), out


@pytest.fixture
def stream(tmp_path):
    return tmp_path / "show.y4m"
