"""ravix.statistics against a plain computation over the pixels, and against
`ravix-cli info --stats` on the same picture."""
import math
import subprocess
from fractions import Fraction

import numpy as np
import pytest

import ravix
from conftest import make_picture


def half_up(value):
    """A Fraction to hundredths, an exact half up."""
    return math.floor(value * 100 + Fraction(1, 2)) / 100


def counted(shape, counts):
    """`count` pixels of each level, in order."""
    return np.concatenate([np.full(c, v, np.uint8) for v, c in counts]).reshape(shape)


PICTURES = {
    "constant": lambda: np.full((16, 16), 7, np.uint8),
    "zeroes": lambda: np.zeros((16, 16), np.uint8),
    "two levels, even count": lambda: np.resize(np.array([0, 255], np.uint8), (16, 16)),
    "two levels, odd count": lambda: np.resize(np.array([3, 200, 200], np.uint8), (23, 17)),
    "every level once": lambda: np.arange(256, dtype=np.uint8).reshape(16, 16),
    "a mean of 9.725": lambda: counted((20, 16), [(9, 88), (10, 232)]),
    "a deviation of 0.125": lambda: counted((16, 16), [(0, 2), (1, 252), (2, 2)]),
    "noise, odd count": lambda: make_picture(333, 217, seed=3),
    "noise, even count": lambda: make_picture(320, 200, seed=4),
}


@pytest.mark.parametrize("name", PICTURES)
def test_statistics_are_the_plain_figures(name):
    a = PICTURES[name]()
    levels = sorted(int(v) for v in a.ravel())
    n = len(levels)
    mean = Fraction(sum(levels), n)
    variance = sum((v - mean) ** 2 for v in levels) / n
    counts = np.bincount(a.ravel(), minlength=256)
    s = ravix.statistics(a)
    assert s["pixels"] == n and s["min"] == levels[0] and s["max"] == levels[-1]
    assert s["sum"] == sum(levels) and s["sum_of_squares"] == sum(v * v for v in levels)
    assert s["mean"] == half_up(mean)
    # floor(200 sd) / 200 lies in the same half hundredth as sd itself.
    root = math.isqrt(math.floor(variance * 40000))
    assert s["stddev"] == half_up(Fraction(root, 200))
    assert abs(s["stddev"] - math.sqrt(variance)) <= 0.005 + 1e-12
    assert s["median"] == levels[(n - 1) // 2]
    assert s["mode"] == int(np.argmax(counts))  # the first of the highest


def test_exact_halves_round_up():
    assert ravix.statistics(PICTURES["a mean of 9.725"]())["mean"] == 9.73
    assert ravix.statistics(PICTURES["a deviation of 0.125"]())["stddev"] == 0.13


def test_statistics_are_the_cli_figures(cli, tmp_path):
    a = make_picture(333, 217, seed=5)
    ravix.save(a, tmp_path / "a.pgm")
    line = subprocess.run([cli, "info", "--stats", str(tmp_path / "a.pgm")], capture_output=True, text=True,
                          check=True).stdout
    s = ravix.statistics(a)
    fields = line.rstrip("\n").split("\t")
    assert fields[4:] == [str(s["min"]), str(s["max"]), f"{s['mean']:.2f}", str(s["pixels"]),
                          f"{s['stddev']:.2f}", str(s["median"]), str(s["mode"])]


def test_views_and_refusals():
    a = make_picture(320, 200, seed=6)
    assert ravix.statistics(a[::-1, ::2]) == ravix.statistics(np.ascontiguousarray(a[::-1, ::2]))
    with pytest.raises(ValueError):
        ravix.statistics(a.astype(np.float32))
