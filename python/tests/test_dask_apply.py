"""ravix.dask.apply on a local cluster of two worker processes: for every
filter, for mixed scripts and for any chunking, the computed bytes are those
of the whole picture in memory; and examples/dask_big_picture.py from a TIFF
to a Zarr array and back."""
import os
import pathlib
import subprocess
import sys
import time
import uuid

import numpy as np
import pytest

import ravix
import ravix.dask
from conftest import make_picture, run_cli, write_script

da = pytest.importorskip("dask.array")
EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "dask_big_picture.py"
LOOPBACK_ANY_PORT = "127.0.0.1:0"


@pytest.fixture(scope="module")
def client():
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, scheduler_kwargs={"dashboard_address": LOOPBACK_ANY_PORT},
                      worker_dashboard_address=LOOPBACK_ANY_PORT) as cluster, Client(cluster) as client:
        pids = list(client.run(os.getpid).values())
        assert len(pids) == 2
        yield client
    # Nothing of the cluster outlives the tests.
    deadline = time.monotonic() + 10
    while any(os.path.exists(f"/proc/{pid}") for pid in pids) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert not [pid for pid in pids if os.path.exists(f"/proc/{pid}")]


def context_of(index):
    above, below, _ = ravix._pass_shape(index)
    return max(above, below)


# A picture of odd size, one of 16 + 16 + 16 + 5 rows.
HEIGHT, WIDTH = 53, 37


def chunkings(index):
    return {
        "16 rows": (16, -1),
        "reach + 1 rows": (context_of(index) + 1, -1),
        "uneven": ((7, 30, 1, 15), WIDTH),
        "one chunk": -1,
        "columns too": (16, 10),
    }


@pytest.mark.parametrize("index", range(len(ravix.filters())), ids=[f.name for f in ravix.filters()])
def test_every_filter_for_any_chunking(client, index):
    picture = make_picture(WIDTH, HEIGHT, seed=index)
    expected = ravix.apply(picture, index)
    cases = chunkings(index)
    results = client.compute([ravix.dask.apply(da.from_array(picture, chunks=chunks), [index])
                              for chunks in cases.values()], sync=True)
    for name, got in zip(cases, results):
        assert got.dtype == np.uint8 and got.shape == picture.shape
        assert np.array_equal(got, expected), name


MIXED = ["Blur", "KesAlg", "Gaußfilter", "Lighten", "Laplace", "Threshold", "Marr-Hildreth", "Kontrast++",
         "Hurst Operator", "RegionGrow", "GradientMapV", "MyKantenFinder", "KesAlg"]


@pytest.mark.parametrize("chunks", [(16, -1), (1, -1), (2, -1), (40, -1), ((3, 50, 47, 1, 100, 4), -1), (9, 20)],
                         ids=["16 rows", "1 row", "2 rows", "40 rows", "uneven", "blocks"])
def test_a_mixed_script_file_gives_ravix_cli_bytes(client, cli, tmp_path, chunks):
    picture = make_picture(61, 205, seed=5)
    index_of = {f.name: f.index for f in ravix.filters()}
    indices = [index_of[name] for name in MIXED]
    script = write_script(tmp_path / "mixed.OMS", indices)
    ravix.save(picture, tmp_path / "in.pgm")
    run_cli(cli, tmp_path / "in.pgm", tmp_path / "expected.pgm", "--script", script)
    expected = ravix.load(tmp_path / "expected.pgm")
    assert np.array_equal(ravix.run_script(picture, script), expected)

    result = ravix.dask.apply(da.from_array(picture, chunks=chunks), script)

    assert np.array_equal(result.compute(), expected)


def test_many_local_passes_share_exchanges(client):
    picture = make_picture(40, 300, seed=9)
    steps = ["Blur"] * 24 + ["Gaußfilter"] * 6
    result = ravix.dask.apply(da.from_array(picture, chunks=(100, -1)), steps)
    assert np.array_equal(result.compute(), ravix.run_script(picture, steps))
    overlaps = [name for name in result.dask.layers if name.startswith("overlap")]
    assert 0 < len(overlaps) < 30 // 4, overlaps


@pytest.mark.parametrize("array, message", [
    (np.zeros((20, 20, 3), np.uint8), "a picture must be a 2-D array (height x width), not 3-D"),
    (np.zeros((20, 20), np.uint16), "a picture must hold uint8 levels, not uint16"),
    (np.zeros((20, 15), np.uint8), "picture size 15 x 20 is not supported: the width must be 16 to 32768 pixels "
                                   "and the height at least 16"),
    (np.zeros((15, 20), np.uint8), "picture size 20 x 15 is not supported: the width must be 16 to 32768 pixels "
                                   "and the height at least 16"),
], ids=["3-D", "uint16", "narrow", "low"])
def test_arrays_that_are_no_picture_are_refused(array, message):
    with pytest.raises(ValueError) as refused:
        ravix.dask.apply(da.from_array(array), ["Blur"])
    assert str(refused.value) == message


def test_unknown_filters_are_refused_as_run_script_refuses_them():
    picture = da.zeros((20, 20), dtype=np.uint8)
    for steps in (["Blur", "NoSuchFilter"], [39]):
        with pytest.raises(ValueError) as refused:
            ravix.dask.apply(picture, steps)
        with pytest.raises(ValueError) as expected:
            ravix.run_script(np.zeros((20, 20), np.uint8), steps)
        assert str(refused.value) == str(expected.value)


def test_level_counts_beyond_32_bits_are_refused_before_anything_runs():
    huge = da.zeros((2 ** 17 + 1, 2 ** 15), dtype=np.uint8, chunks=(4096, 2 ** 15))
    with pytest.raises(ValueError) as refused:
        ravix.dask.apply(huge, ["Blur", "KesAlg"])
    assert str(refused.value) == ("KesAlg counts levels in 32 bits: at most 4294967295 pixels, not "
                                  f"{(2 ** 17 + 1) * 2 ** 15}")
    # Passes without counts take any height.
    assert ravix.dask.apply(huge, ["Blur", "Threshold"]).shape == huge.shape


# ---- the example ----

def run_example(*args, env=None):
    done = subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)], capture_output=True, text=True,
                          timeout=120, env=env)
    return done.returncode, done.stdout, done.stderr


def test_example_from_tiff_to_zarr_and_tiff_on_a_running_cluster(client, cli, tmp_path):
    tifffile = pytest.importorskip("tifffile")
    zarr = pytest.importorskip("zarr")
    picture = make_picture(301, 187, seed=11)
    tifffile.imwrite(tmp_path / "in.tif", picture, rowsperstrip=7)
    script = write_script(tmp_path / "s.OMS", [0, 23, 8])
    ravix.save(picture, tmp_path / "in.pgm")
    run_cli(cli, tmp_path / "in.pgm", tmp_path / "expected.pgm", "--script", script)
    expected = ravix.load(tmp_path / "expected.pgm")

    rc, out, err = run_example(tmp_path / "in.tif", tmp_path / "out.zarr", "--script", script, "--rows", 40,
                               "--scheduler", client.scheduler_info()["address"], "--tiff", tmp_path / "out.tif")

    assert rc == 0, out + err
    stored = zarr.open(str(tmp_path / "out.zarr"), mode="r")
    assert stored.dtype == np.uint8 and stored.chunks == (40, 301)
    assert np.array_equal(stored[:], expected)
    assert np.array_equal(tifffile.imread(tmp_path / "out.tif"), expected)


@pytest.mark.parametrize("shape, dtype, message", [
    ((40, 30, 3), np.uint8, "must be a 2-D array (height x width), not 3-D"),
    ((40, 30), np.uint16, "must hold uint8 levels, not uint16"),
], ids=["rgb", "uint16"])
def test_example_refuses_a_store_of_the_wrong_type_or_shape(tmp_path, shape, dtype, message):
    tifffile = pytest.importorskip("tifffile")
    tifffile.imwrite(tmp_path / "in.tif", np.zeros(shape, dtype))
    script = write_script(tmp_path / "s.OMS", [0])

    rc, out, err = run_example(tmp_path / "in.tif", tmp_path / "out.zarr", "--script", script)

    assert (rc, out) == (1, ""), out + err
    assert err == f"dask_big_picture: {tmp_path / 'in.tif'}: a picture {message}\n"
    assert not (tmp_path / "out.zarr").exists()


def test_example_leaves_a_folder_that_is_no_zarr_array_alone(tmp_path):
    tifffile = pytest.importorskip("tifffile")
    tifffile.imwrite(tmp_path / "in.tif", make_picture(40, 30, seed=1))
    script = write_script(tmp_path / "s.OMS", [0])
    (tmp_path / "keep").mkdir()
    (tmp_path / "keep" / "file").write_bytes(b"mine")

    rc, out, err = run_example(tmp_path / "in.tif", tmp_path / "keep", "--script", script)

    assert (rc, out) == (1, ""), out + err
    assert err == f"dask_big_picture: {tmp_path / 'keep'}: exists and is not a Zarr array; nothing was written\n"
    assert (tmp_path / "keep" / "file").read_bytes() == b"mine"


def test_example_on_its_own_cluster_leaves_nothing_behind(tmp_path):
    from test_dask_batch import tagged_processes

    tifffile = pytest.importorskip("tifffile")
    zarr = pytest.importorskip("zarr")
    picture = make_picture(70, 90, seed=12)
    tifffile.imwrite(tmp_path / "in.tif", picture)
    (tmp_path / "out.zarr").mkdir()
    zarr.save_array(str(tmp_path / "out.zarr"), np.zeros((5, 5), np.uint8))  # an old result, replaced
    steps = [23, 21, 38]
    tag = f"RAVIX_BATCH_TAG={uuid.uuid4()}"
    env = dict(os.environ, RAVIX_BATCH_TAG=tag.partition("=")[2])

    rc, out, err = run_example(tmp_path / "in.tif", tmp_path / "out.zarr", "--script",
                               write_script(tmp_path / "s.OMS", steps), "--rows", 16, "--workers", 2, env=env)

    assert rc == 0, out + err
    assert out.startswith(f"done: {tmp_path / 'out.zarr'}, time: ")
    assert np.array_equal(zarr.open(str(tmp_path / "out.zarr"), mode="r")[:], ravix.run_script(picture, steps))
    deadline = time.monotonic() + 5  # the last ones may still be on their way out
    while tagged_processes(tag) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert tagged_processes(tag) == []
