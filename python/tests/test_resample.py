import numpy as np
import pytest

import dravik


def test_resample_scales_to_a_width_rounded_up_to_4():
    source = np.empty((30, 50, 3), np.uint8)
    source[:] = [10, 120, 230]
    scaled = dravik.resample(source, 33, 20)
    assert scaled.shape == (20, 36, 3) and scaled.dtype == np.uint8
    assert (scaled == [10, 120, 230]).all()


def test_resample_keeps_left_right_and_row_order():
    source = np.zeros((40, 40, 3), np.uint8)
    source[:20, :20] = 255  # first rows, first columns
    scaled = dravik.resample(source, 80, 80)
    assert (scaled[:30, :30] == 255).all() and (scaled[50:, :] == 0).all() and (scaled[:, 50:] == 0).all()


@pytest.mark.parametrize(
    "source, size, error",
    [
        (np.zeros((8, 8, 3), np.uint8), (0, 8), ValueError),
        (np.zeros((8, 8, 3), np.uint8), (8, -1), ValueError),
        (np.zeros((8, 8, 3), np.int16), (8, 8), TypeError),
        (np.zeros((8, 8), np.uint8), (8, 8), ValueError),
    ],
)
def test_resample_refuses_bad_input(source, size, error):
    with pytest.raises(error):
        dravik.resample(source, *size)
