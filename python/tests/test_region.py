"""region=(x, y, width, height): the same bytes as `ravix-cli run --region` and
`histogram --region`, the outside untouched, and the region's refusals."""
import subprocess

import numpy as np
import pytest

import ravix
from conftest import make_picture, run_cli, write_script


@pytest.fixture(scope="module")
def picture():
    return make_picture(333, 217, seed=5)


REGIONS = [(0, 0, 333, 217), (40, 30, 100, 60), (300, 100, 33, 117), (0, 216, 333, 1), (166, 108, 1, 1)]


@pytest.mark.parametrize("region", REGIONS)
def test_apply_and_run_script_are_the_cli_bytes(cli, picture, region, tmp_path):
    ravix.save(picture, tmp_path / "in.pgm")
    run_cli(cli, tmp_path / "in.pgm", tmp_path / "a.pgm", "--filter", "Blur", "--times", "3",
            "--region", ",".join(map(str, region)))
    applied = ravix.apply(picture, "Blur", times=3, region=region)
    assert np.array_equal(applied, ravix.load(tmp_path / "a.pgm"))

    script = write_script(tmp_path / "s.OMS", [27, 33, 8, 38, 21])
    run_cli(cli, tmp_path / "in.pgm", tmp_path / "s.pgm", "--script", script, "--region", ",".join(map(str, region)))
    scripted = ravix.run_script(picture, str(script), region=region)
    assert np.array_equal(scripted, ravix.load(tmp_path / "s.pgm"))

    x, y, w, h = region
    outside = np.ones(picture.shape, bool)
    outside[y:y + h, x:x + w] = False
    assert np.array_equal(scripted[outside], picture[outside])


WHOLE_PICTURE = {"KesAlg", "Threshold", "Kontrast++"}
EVERY_FILTER = [f.name for f in ravix.filters()]


@pytest.mark.parametrize("name", EVERY_FILTER)
@pytest.mark.parametrize("region", [(40, 30, 100, 60), (250, 150, 83, 67)], ids=["inside", "right-bottom"])
def test_every_filter_in_a_region(cli, picture, name, region, tmp_path):
    """Each pass of a local filter is its pass on the whole picture kept inside
    the region; a whole-picture filter takes the inside's statistics, so it
    is held to ravix-cli's bytes. Three passes for a few."""
    x, y, w, h = region
    ravix.save(picture, tmp_path / "in.pgm")
    for times in ((1, 3) if name in ("Blur", "KesAlg", "Kontrast++", "Marr-Hildreth") else (1,)):
        applied = ravix.apply(picture, name, times=times, region=region)
        run_cli(cli, tmp_path / "in.pgm", tmp_path / "a.pgm", "--filter", name, "--times", times,
                "--region", ",".join(map(str, region)))
        assert np.array_equal(applied, ravix.load(tmp_path / "a.pgm")), (name, times)
        if name not in WHOLE_PICTURE:
            expected = picture.copy()
            for _ in range(times):
                expected[y:y + h, x:x + w] = ravix.apply(expected, name)[y:y + h, x:x + w]
            assert np.array_equal(applied, expected), (name, times)
        outside = np.ones(picture.shape, bool)
        outside[y:y + h, x:x + w] = False
        assert np.array_equal(applied[outside], picture[outside]), (name, times)


def test_histogram_of_a_region(cli, picture, tmp_path):
    ravix.save(picture, tmp_path / "in.pgm")
    region = (10, 20, 123, 45)
    done = subprocess.run([cli, "histogram", str(tmp_path / "in.pgm"), "--region", "10,20,123,45"],
                          capture_output=True, text=True, check=True)
    listed = [int(line.split("\t")[1]) for line in done.stdout.splitlines()]
    counts = ravix.histogram(picture, region=region)
    assert list(counts) == listed
    plain = np.bincount(picture[20:65, 10:133].ravel(), minlength=256)
    plain[0] = 0
    assert list(counts) == list(plain)


@pytest.mark.parametrize("region, error, text", [
    ((300, 200, 40, 40), ValueError, "the region 300,200 40x40 reaches outside the picture, which is 333 x 217"),
    ((400, 0, 5, 5), ValueError, "the region 400,0 5x5 lies outside the picture, which is 333 x 217"),
    ((-1, 0, 5, 5), ValueError, "reaches outside the picture"),
    ((10, 10, 0, 5), ValueError, "the region 10,10 0x5 is empty"),
    ((1, 2, 3), TypeError, "region must be (x, y, width, height)"),
    ("1,2,3,4", TypeError, "region must be (x, y, width, height)"),
    ((1, 2, 3.0, 4), TypeError, "region must be (x, y, width, height)"),
])
def test_bad_regions_are_refused(picture, region, error, text):
    for call in (lambda: ravix.apply(picture, "Blur", region=region),
                 lambda: ravix.run_script(picture, [0], region=region),
                 lambda: ravix.histogram(picture, region=region)):
        with pytest.raises(error) as caught:
            call()
        assert text in str(caught.value)
