import numpy as np
import pytest

import dravik

ORANGE = (40, 120, 200)  # blue, green, red


@pytest.fixture
def frame(tmp_path):
    """An I420 frame whose top half is orange and bottom half black."""
    picture = np.zeros((48, 64, 3), np.uint8)
    picture[:24] = ORANGE
    with dravik.Writer(tmp_path / "show.y4m", 64, 48) as writer:
        return writer.convert(picture)


def test_bgr24_gives_the_picture_back_top_row_first(frame):
    pixels = dravik.to_display(frame, "bgr24")
    assert pixels.shape == (48, 64, 3)
    assert np.abs(pixels[:24].astype(int) - ORANGE).max() <= 2 and (pixels[24:] <= 2).all()


def test_formats_pack_the_same_colours_in_their_order(frame):
    bgra = dravik.to_display(frame, "bgra32")
    assert bgra.shape == (48, 64, 4) and (bgra[..., 3] == 255).all()
    assert np.abs(bgra[0, 0, :3].astype(int) - ORANGE).max() <= 2
    blue, green, red = (bgra[..., i].astype(np.uint16) for i in range(3))
    expected = {
        "rgba32": bgra[..., [2, 1, 0, 3]],
        "bgr24": bgra[..., :3],
        "rgb565": (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3,
        "rgb555": (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3,
    }
    for format, pixels in expected.items():
        np.testing.assert_array_equal(dravik.to_display(frame, format), pixels, err_msg=format)


def test_palette8_picks_the_nearest_entry(frame):
    indices = dravik.to_display(frame, "palette8")
    colours = dravik.palette()
    assert colours.shape == (256, 3)
    assert tuple(colours[indices[0, 0]]) == (204, 102, 51) and tuple(colours[indices[47, 0]]) == (0, 0, 0)


def test_bottom_up_and_doubled_families(frame):
    top_down = dravik.to_display(frame, "bgra32")
    np.testing.assert_array_equal(dravik.to_display(frame, "bgra32", bottom_up=True), top_down[::-1])
    doubled = dravik.to_display(frame, "bgra32", doubled=True)
    assert doubled.shape == (96, 128, 4)
    np.testing.assert_array_equal(doubled[:40:2, ::2], top_down[:20])


@pytest.mark.parametrize(
    "bad, arguments, error",
    [
        (np.zeros((72, 64), np.uint16), {}, TypeError),
        (np.zeros((71, 64), np.uint8), {}, ValueError),
        (np.zeros((72, 63), np.uint8), {}, ValueError),
        (np.zeros((72, 128), np.uint8)[:, ::2], {}, ValueError),
        (np.zeros((72, 64), np.uint8), {"format": "yuyv"}, ValueError),
        (np.zeros((72, 64), np.uint8), {"bottom_up": True, "doubled": True}, ValueError),
    ],
)
def test_bad_frames_are_refused(bad, arguments, error):
    with pytest.raises(error):
        dravik.to_display(bad, **arguments)
