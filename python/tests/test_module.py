"""The module against ravix-cli and against what callers rely on: shapes,
types, views, messages, files and threads."""
import concurrent.futures
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import ravix
from conftest import READ_WHOLE, TIFF_VARIANTS, damaged_tiff, make_picture, run_cli, write_script, write_tiff_variant

FILTERS = ravix.filters()
# One filter of every tree category, and one without a node.
FEW = list({f.category: f for f in reversed(FILTERS)}.values())
SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="module")
def picture():
    return make_picture(320, 200, seed=1)


@pytest.fixture(scope="module")
def odd_picture():
    return make_picture(333, 217, seed=2)


def test_catalogue_is_the_cli_list(cli):
    listed = subprocess.run([cli, "list"], capture_output=True, text=True, check=True).stdout.splitlines()
    ours = [f"{f.index}\t{f.name}\t{f.category or '-'}\t{f.tree_text or '-'}" for f in FILTERS]
    assert ours == listed
    assert [f.index for f in FILTERS] == list(range(len(FILTERS)))


def test_version_is_the_project_version():
    declared = re.search(r"project\(Ravix VERSION (\S+)", (SOURCE_DIR / "CMakeLists.txt").read_text()).group(1)
    assert ravix.__version__ == declared


@pytest.mark.parametrize("row", FILTERS, ids=[f.name for f in FILTERS])
def test_every_filter_matches_cli(row, picture, tmp_path, cli):
    (tmp_path / "in.raw").write_bytes(picture.tobytes())
    run_cli(cli, tmp_path / "in.raw", tmp_path / "out.raw", "--filter", row.index)
    expected = np.fromfile(tmp_path / "out.raw", dtype=np.uint8).reshape(200, 320)
    by_index = ravix.apply(picture, row.index)
    assert by_index.dtype == np.uint8 and by_index.shape == (200, 320)
    assert np.array_equal(by_index, expected)
    assert np.array_equal(ravix.apply(picture, row.name), expected)


@pytest.mark.parametrize("row", FEW, ids=[f.name for f in FEW])
def test_png_and_repeats_match_cli(row, picture, tmp_path, cli):
    ravix.save(picture, tmp_path / "in.png")
    run_cli(cli, tmp_path / "in.png", tmp_path / "out.png", "--filter", row.index, "--times", 3)
    assert np.array_equal(ravix.apply(picture, row.index, times=3), ravix.load(tmp_path / "out.png"))


@pytest.mark.parametrize("row", FEW, ids=[f.name for f in FEW])
def test_other_size_repeats_and_views(row, odd_picture):
    once = ravix.apply(odd_picture, row.index)
    assert once.shape == (217, 333)
    assert np.array_equal(ravix.apply(once, row.index), ravix.apply(odd_picture, row.index, times=2))
    transposed = odd_picture.T
    assert np.array_equal(ravix.apply(transposed, row.index),
                          ravix.apply(np.ascontiguousarray(transposed), row.index))


def test_script_file_and_lists_match_cli(picture, tmp_path, cli):
    steps = [FILTERS[-1].index, FEW[0].index, FEW[1].index, FEW[0].index]
    script = write_script(tmp_path / "s.OMS", steps)
    (tmp_path / "in.raw").write_bytes(picture.tobytes())
    run_cli(cli, tmp_path / "in.raw", tmp_path / "out.raw", "--script", script)
    expected = np.fromfile(tmp_path / "out.raw", dtype=np.uint8).reshape(200, 320)
    assert ravix.read_script(script) == steps
    assert np.array_equal(ravix.run_script(picture, script), expected)
    assert np.array_equal(ravix.run_script(picture, str(script)), expected)
    assert np.array_equal(ravix.run_script(picture, steps), expected)
    assert np.array_equal(ravix.run_script(picture, [FILTERS[s].name for s in steps]), expected)
    assert np.array_equal(ravix.run_script(picture, []), picture)


def test_script_file_errors(picture, tmp_path):
    bad = write_script(tmp_path / "bad.OMS", [0, len(FILTERS)])
    with pytest.raises(ValueError, match=re.escape(str(bad) + ": ")):
        ravix.run_script(picture, bad)
    with pytest.raises(OSError, match=re.escape(str(tmp_path / "none.OMS") + ": ")):
        ravix.run_script(picture, tmp_path / "none.OMS")


@pytest.mark.parametrize("make, message", [
    (lambda a: a.astype(np.float64), "a picture must hold uint8 levels, not float64"),
    (lambda a: a.astype(np.int16), "a picture must hold uint8 levels, not int16"),
    (lambda a: a[0], "a picture must be a 2-D array (height x width), not 1-D"),
    (lambda a: np.stack([a, a], axis=2), "a picture must be a 2-D array (height x width), not 3-D"),
    (lambda a: a[:15, :20],
     "picture size 20 x 15 is not supported: width and height must be 16 to 32768 pixels"),
    (lambda a: np.zeros((16, 40000), np.uint8),
     "picture size 40000 x 16 is not supported: width and height must be 16 to 32768 pixels"),
], ids=["float", "int16", "1-D", "3-D", "15x20", "too wide"])
def test_refused_arrays(make, message, picture, tmp_path):
    bad = make(picture)
    for call in (lambda: ravix.apply(bad, 0), lambda: ravix.run_script(bad, [0]), lambda: ravix.histogram(bad),
                 lambda: ravix.profile(bad, (0, 0), (5, 5)), lambda: ravix.save(bad, tmp_path / "x.png")):
        with pytest.raises(ValueError) as caught:
            call()
        assert str(caught.value) == message
    assert not (tmp_path / "x.png").exists()


@pytest.mark.parametrize("kwargs, message", [
    (dict(filter="NoSuchFilter"), "unknown filter 'NoSuchFilter' (see ravix.filters())"),
    (dict(filter=len(FILTERS)), f"unknown filter {len(FILTERS)} (0..{len(FILTERS) - 1})"),
    (dict(filter=-1), f"unknown filter -1 (0..{len(FILTERS) - 1})"),
    (dict(filter=0, times=0), "bad count 0 for times (1..1000)"),
    (dict(filter=0, times=1001), "bad count 1001 for times (1..1000)"),
    (dict(filter=0, out=np.zeros((320, 200), np.uint8)), "out has shape (320, 200); the picture's is (200, 320)"),
    (dict(filter=0, out=np.zeros((200, 320), np.int32)), "out must hold uint8 levels, not int32"),
], ids=["name", "index too high", "negative index", "times 0", "times 1001", "out shape", "out dtype"])
def test_refused_arguments(kwargs, message, picture):
    with pytest.raises(ValueError) as caught:
        ravix.apply(picture, **kwargs)
    assert str(caught.value) == message


@pytest.mark.parametrize("view", [
    lambda a: a[::2, ::2], lambda a: a.T, lambda a: a[::-1, 5:300], lambda a: np.asfortranarray(a),
], ids=["every second", "transposed", "reversed rows", "column-major"])
def test_views_read_as_their_copies(view, picture):
    seen = view(picture)
    copy = np.ascontiguousarray(seen)
    row = FILTERS[0].index
    assert np.array_equal(ravix.apply(seen, row), ravix.apply(copy, row))
    assert np.array_equal(ravix.histogram(seen), ravix.histogram(copy))


def test_out_is_filled_even_through_a_view(picture):
    expected = ravix.apply(picture, 0, times=2)
    out = np.zeros((200, 320), np.uint8)
    assert ravix.apply(picture, 0, times=2, out=out) is out
    assert np.array_equal(out, expected)
    wide = np.zeros((200, 640), np.uint8)
    ravix.apply(picture, 0, times=2, out=wide[:, ::2])
    assert np.array_equal(wide[:, ::2], expected) and not wide[:, 1::2].any()
    same = picture.copy()
    ravix.apply(same, 0, times=2, out=same)
    assert np.array_equal(same, expected)
    assert not np.array_equal(picture, expected)  # the input itself is never changed


def test_histogram_counts_every_level_but_zero(picture):
    expected = np.bincount(picture.ravel(), minlength=256)
    expected[0] = 0
    counts = ravix.histogram(picture)
    assert counts.shape == (256,) and np.array_equal(counts, expected)


def test_profile_samples_the_run(odd_picture):
    a = odd_picture
    assert ravix.profile(a, (0, 5), (4, 5)) == [(x, 5, int(a[5, x])) for x in range(1, 5)]
    assert ravix.profile(a, (10, 10), (13, 13)) == [(k, k, int(a[k, k])) for k in range(11, 14)]
    assert ravix.profile(a, (7, 7), (7, 7)) == []
    # Points outside the picture are left out; the rest read the picture.
    run = ravix.profile(a, (-20, 100), (400, 100))
    assert [x for x, _, _ in run] == list(range(333))
    assert all(level == a[y, x] for x, y, level in run)


@pytest.mark.parametrize("name", ["p.png", "p.pgm", "p.tif", "p.webp", "p.raw"])
def test_save_load_round_trip(name, odd_picture, picture, tmp_path):
    levels = picture if name.endswith(".raw") else odd_picture  # a raw dump is read as 320 x 200
    ravix.save(levels, tmp_path / name)
    assert np.array_equal(ravix.load(tmp_path / name), levels)
    ravix.save(levels[::-1], tmp_path / name)  # replaces the file whole
    assert np.array_equal(ravix.load(tmp_path / name), levels[::-1])
    assert sorted(p.name for p in tmp_path.iterdir()) == [name]


def test_file_errors(tmp_path, picture):
    missing = tmp_path / "missing.png"
    with pytest.raises(OSError) as caught:
        ravix.load(missing)
    assert str(caught.value) == f"{missing}: the file does not exist"
    with pytest.raises(OSError) as caught:
        ravix.load(tmp_path / "missing.raw")
    assert str(caught.value) == f"{tmp_path / 'missing.raw'}: the file does not exist"
    (tmp_path / "short.raw").write_bytes(bytes(100))
    with pytest.raises(OSError) as caught:
        ravix.load(tmp_path / "short.raw")
    assert str(caught.value) == (f"{tmp_path / 'short.raw'}: the file is too small: "
                                 "a raw picture holds at least 64000 bytes (320 x 200)")
    with pytest.raises(FileNotFoundError):
        ravix.save(picture, tmp_path / "no folder" / "p.png")
    with pytest.raises(IsADirectoryError):
        ravix.save(picture, tmp_path)


# ---- rows of picture files ----

def row_file(kind, path, picture):
    if kind in TIFF_VARIANTS:
        return write_tiff_variant(kind, path.with_suffix(".tif"), picture)
    ravix.save(picture, path.with_suffix("." + kind.partition(" ")[0]))
    if kind == "pgm 16-bit":  # the same levels as 16-bit samples of maxval 1000
        wide = (picture.astype(np.uint32) * 1000 + 127) // 255
        path = path.with_suffix(".pgm")
        path.write_bytes(b"P5 %d %d 1000\n" % (picture.shape[1], picture.shape[0]) + wide.astype(">u2").tobytes())
    return path.with_suffix("." + kind.partition(" ")[0])


@pytest.mark.parametrize("kind", TIFF_VARIANTS + ["png", "pgm", "pgm 16-bit"])
def test_read_rows_gives_the_levels_load_reads_in_any_pieces(kind, odd_picture, tmp_path):
    pytest.importorskip("tifffile")
    path = row_file(kind, tmp_path / "p", odd_picture)
    expected = ravix.load(path)

    size = ravix.picture_size(path)
    pieces = [ravix.read_rows(path, first, min(23, size.height - first)) for first in range(0, size.height, 23)]

    assert size == ravix.PictureSize(*expected.shape, kind not in READ_WHOLE)
    assert np.array_equal(np.concatenate(pieces), expected)
    assert np.array_equal(ravix.read_rows(path, 40, 0), np.empty((0, expected.shape[1]), np.uint8))


def test_read_rows_refusals(odd_picture, tmp_path):
    tifffile = pytest.importorskip("tifffile")
    ravix.save(odd_picture, tmp_path / "p.pgm")
    cut = tmp_path / "cut.pgm"
    cut.write_bytes((tmp_path / "p.pgm").read_bytes()[:-333 * 100 - 5])  # 116 rows and 328 bytes are there
    # A picture read only whole is refused when it cannot be held in memory (a sparse file: no data is written).
    tifffile.imwrite(tmp_path / "huge.tif", shape=(16385, 16384), dtype=np.uint8, photometric="miniswhite")
    damaged_tiff(tmp_path / "damaged.tif", odd_picture)
    (tmp_path / "p.jpg").write_bytes(b"any")
    cases = [
        (tmp_path / "missing.tif", 0, 1, FileNotFoundError, "the file does not exist"),
        (tmp_path, 0, 1, IsADirectoryError, "it is a folder, not a picture file"),
        (tmp_path / "p.pgm", 200, 18, ValueError, "rows 200 to 217 are not all within its 217 rows"),
        (tmp_path / "p.jpg", 0, 1, OSError, "a JPEG picture is not read row by row"),
        (cut, 150, 10, OSError, f"the PGM data is cut short: {116 * 333 + 328} of {217 * 333} sample bytes are there"),
        (tmp_path / "huge.tif", 0, 1, OSError, "picture size 16384 x 16385 is not supported: at most 268435456 pixels "
                                               "in all; only TIFF pictures of 8- or 16-bit grey or RGB, top row first, "
                                               "are read row by row"),
        (tmp_path / "damaged.tif", 0, 20, OSError, "the TIFF data is damaged or cut short"),
    ]
    for path, first, count, error, text in cases:
        with pytest.raises(error) as caught:
            ravix.read_rows(path, first, count)
        assert str(caught.value) == f"{path}: {text}"
    with pytest.raises(ValueError, match="^first and count must be at least 0, not -1 and 2$"):
        ravix.read_rows(tmp_path / "p.pgm", -1, 2)
    assert np.array_equal(ravix.read_rows(cut, 100, 16), odd_picture[100:116])


def test_threads_give_the_sequential_results():
    pictures = [make_picture(320 + 13 * k, 200 + 7 * k, seed=10 + k) for k in range(4)]
    row = FEW[0].index
    sequential = [ravix.apply(p, row, times=20) for p in pictures]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        parallel = list(pool.map(lambda p: ravix.apply(p, row, times=20), pictures))
    assert all(np.array_equal(s, p) for s, p in zip(sequential, parallel))


def test_first_calls_from_several_threads_at_once(tmp_path):
    # In a fresh interpreter, so that no earlier call has made an array yet.
    picture = tmp_path / "p.pgm"
    picture.write_bytes(b"P5\n20 16\n255\n" + bytes(k % 256 for k in range(20 * 16)))
    code = (
        "import concurrent.futures, sys, ravix\n"
        "with concurrent.futures.ThreadPoolExecutor(4) as pool:\n"
        "    shapes = list(pool.map(lambda _: ravix.load(sys.argv[1]).shape, range(8)))\n"
        "print(set(shapes))\n"
    )
    done = subprocess.run([sys.executable, "-c", code, str(picture)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "{(16, 20)}"


@pytest.mark.parametrize("name, kept", [
    ("a.png", "a.png"), ("a.JPG", "a.JPG"), ("a.tiff", "a.tiff"), ("a.VGA", "a.VGA"), ("notes.txt", "notes.txt"),
    ("a.Gif", "a.png"), ("SCAN.PPM", "SCAN.raw"), ("pict.log", "pict.raw"), ("catalog", "catalog.raw"),
    ("sub/a.b.log", "sub/a.b.raw"), ("caf\udce9.gif", "caf\udce9.png"),
])
def test_output_name_is_the_batch_rule(name, kept):
    assert ravix.output_name(name) == kept
    assert ravix.output_name(pathlib.PurePath(name)) == kept

