"""ravix.dask.apply on a local cluster of two worker processes: for every
filter, for mixed scripts and for any chunking, the computed bytes are those
of the whole picture in memory; ravix.dask.load; and
examples/dask_big_picture.py from a TIFF to a Zarr array and back, with the
bytes of ravix-cli run and one line for every failure."""
import os
import pathlib
import resource
import socket
import subprocess
import sys
import time
import uuid

import numpy as np
import pytest

import ravix
import ravix.dask
from conftest import READ_WHOLE, TIFF_VARIANTS, damaged_tiff, make_picture, run_cli, write_script, write_tiff_variant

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


def test_unknown_chunk_sizes_are_refused_in_words():
    x = da.from_array(np.zeros((50, 50), np.uint8), chunks=10)
    unknown = x[x[:, 0] == 0]  # as many rows as the values say
    assert np.isnan(unknown.shape[0])
    with pytest.raises(ValueError) as refused:
        ravix.dask.apply(unknown, ["Blur"])
    assert str(refused.value) == "the array's chunk sizes are unknown; call compute_chunk_sizes() first"
    assert np.array_equal(ravix.dask.apply(unknown.compute_chunk_sizes(), ["Blur"]).compute(),
                          ravix.apply(x.compute(), "Blur"))


@pytest.mark.parametrize("variant", ["striped", "palette"])
def test_load_reads_each_chunk_by_its_rows_and_a_whole_variant_once(client, variant, tmp_path):
    tifffile = pytest.importorskip("tifffile")
    picture = make_picture(45, 100, seed=13)
    path = write_tiff_variant(variant, tmp_path / "p.tif", picture)

    x = ravix.dask.load(path, rows=30)

    assert x.chunks == ((30, 30, 30, 10), (45,)) and x.dtype == np.uint8
    reads = [key for key in dict(x.dask) if key[0].startswith("ravix-read-rows-")]
    assert len(reads) == (1 if variant in READ_WHOLE else 4)
    assert np.array_equal(x.compute(), ravix.load(path))
    with pytest.raises(FileNotFoundError, match="the file does not exist$"):
        ravix.dask.load(tmp_path / "missing.tif")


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


@pytest.mark.parametrize("variant", [v for v in TIFF_VARIANTS if v != "striped"])
def test_example_gives_the_bytes_of_ravix_cli_run_for_every_tiff(client, cli, variant, tmp_path):
    tifffile = pytest.importorskip("tifffile")
    zarr = pytest.importorskip("zarr")
    source = write_tiff_variant(variant, tmp_path / "in.tif", make_picture(61, 90, seed=14))
    script = write_script(tmp_path / "s.OMS", [0, 23, 8])
    run_cli(cli, source, tmp_path / "expected.pgm", "--script", script)
    expected = ravix.load(tmp_path / "expected.pgm")

    rc, out, err = run_example(source, tmp_path / "out.zarr", "--script", script, "--rows", 20,
                               "--scheduler", client.scheduler_info()["address"], "--tiff", tmp_path / "out.tif")

    assert (rc, err) == (0, ""), out + err
    assert np.array_equal(zarr.open(str(tmp_path / "out.zarr"), mode="r")[:], expected)
    assert np.array_equal(tifffile.imread(tmp_path / "out.tif"), expected)


def listing(folder):
    """Every name under the folder, hidden ones too, with its bytes."""
    return {str(p.relative_to(folder)): p.read_bytes() if p.is_file() else None for p in sorted(folder.rglob("*"))}


def earlier_results(tmp_path):
    """A Zarr array and a TIFF of an earlier run, which a failed run leaves alone."""
    tifffile = pytest.importorskip("tifffile")
    zarr = pytest.importorskip("zarr")
    zarr.save_array(str(tmp_path / "out.zarr"), make_picture(30, 20, seed=15))
    tifffile.imwrite(tmp_path / "out.tif", make_picture(30, 20, seed=16))
    return listing(tmp_path)


def small_files(limit):
    """For a child: files of at most `limit` bytes (Python ignores SIGXFSZ, so a write beyond fails)."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))


@pytest.mark.parametrize("fault", ["a damaged input", "chunks too large to write"])
def test_a_failed_run_leaves_the_earlier_results_as_they_were(client, fault, tmp_path):
    picture = make_picture(301, 187, seed=11)
    if fault == "a damaged input":
        damaged_tiff(tmp_path / "in.tif", picture)
        where, message = ["--scheduler", client.scheduler_info()["address"]], "in.tif: the TIFF data is damaged or cut short"
    else:  # an own cluster, whose workers inherit the limit: a chunk is 12 040 bytes
        write_tiff_variant("striped", tmp_path / "in.tif", picture)
        where, message = ["--workers", 1], "out.zarr: File too large"
    script = write_script(tmp_path / "s.OMS", [0])
    before = earlier_results(tmp_path)

    done = subprocess.run([sys.executable, str(EXAMPLE), tmp_path / "in.tif", tmp_path / "out.zarr", "--script", script,
                           "--rows", "40", *map(str, where), "--tiff", tmp_path / "out.tif"], capture_output=True,
                          text=True, timeout=120, preexec_fn=small_files(8192))

    assert (done.returncode, done.stdout) == (1, ""), done.stdout + done.stderr
    assert done.stderr == f"dask_big_picture.py: {tmp_path / message}\n"
    assert listing(tmp_path) == before


def test_a_tiff_that_cannot_be_written_whole_leaves_the_old_one(client, tmp_path):
    zarr = pytest.importorskip("zarr")
    picture = make_picture(301, 187, seed=11)
    source = write_tiff_variant("striped", tmp_path / "in.tif", picture)
    script = write_script(tmp_path / "s.OMS", [0])
    old_tiff = earlier_results(tmp_path)["out.tif"]

    # The workers of the running cluster write the array; the TIFF, 1 MB, does not fit.
    done = subprocess.run([sys.executable, str(EXAMPLE), source, tmp_path / "out.zarr", "--script",
                           script, "--scheduler", client.scheduler_info()["address"], "--tiff", tmp_path / "out.tif"],
                          capture_output=True, text=True, timeout=120, preexec_fn=small_files(256 * 1024))

    assert (done.returncode, done.stdout) == (1, ""), done.stdout + done.stderr
    assert done.stderr == f"dask_big_picture.py: {tmp_path / 'out.tif'}: File too large\n"
    assert (tmp_path / "out.tif").read_bytes() == old_tiff
    assert np.array_equal(zarr.open(str(tmp_path / "out.zarr"), mode="r")[:], ravix.run_script(picture, script))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.tif", "out.tif", "out.zarr", "s.OMS"]


@pytest.mark.parametrize("output", ["the input", "a link to it", "a hard link to it"])
def test_a_tiff_output_that_is_the_input_is_refused(output, tmp_path):
    tifffile = pytest.importorskip("tifffile")
    source = tmp_path / "in.tif"
    tifffile.imwrite(source, make_picture(40, 30, seed=1))
    target = {"the input": source, "a link to it": tmp_path / "link.tif", "a hard link to it": tmp_path / "hard.tif"}[output]
    if output == "a link to it":
        target.symlink_to(source)
    elif output == "a hard link to it":
        os.link(source, target)
    script = write_script(tmp_path / "s.OMS", [0])
    before = listing(tmp_path)

    rc, out, err = run_example(source, tmp_path / "out.zarr", "--script", script, "--tiff", target)

    assert (rc, out) == (1, ""), out + err
    assert err == f"dask_big_picture.py: {target}: the output would replace the input {source}; nothing was written\n"
    assert listing(tmp_path) == before


def test_every_failure_is_one_line_naming_the_file(tmp_path):
    tifffile = pytest.importorskip("tifffile")
    script = write_script(tmp_path / "s.OMS", [0])
    tifffile.imwrite(tmp_path / "huge.tif", shape=(16385, 16384), dtype=np.uint8, photometric="palette",
                     colormap=np.zeros((3, 256), np.uint16))  # a sparse file: no data is written
    ravix.save(make_picture(40, 30, seed=1), tmp_path / "in.pgm")
    closed = socket.socket()  # bound, never listening: connections are refused
    closed.bind(("127.0.0.1", 0))
    scheduler = f"tcp://127.0.0.1:{closed.getsockname()[1]}"
    cases = [
        ([tmp_path / "missing.tif"], f"{tmp_path / 'missing.tif'}: the file does not exist"),
        ([tmp_path], f"{tmp_path}: it is a folder, not a picture file"),
        ([tmp_path / "huge.tif"], f"{tmp_path / 'huge.tif'}: picture size 16384 x 16385 is not supported: at most "
                                  "268435456 pixels in all; only TIFF pictures of 8- or 16-bit grey or RGB, top row "
                                  "first, are read row by row"),
        ([tmp_path / "in.pgm", "--tiff", tmp_path], f"{tmp_path}: it is a folder, not a picture file; nothing was written"),
        ([tmp_path / "in.pgm", "--scheduler", scheduler], f"Timed out trying to connect to {scheduler} after 1 s"),
    ]
    env = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
    with closed:
        for (source, *options), message in cases:
            rc, out, err = run_example(source, tmp_path / "out.zarr", "--script", script, *options, env=env)
            assert (rc, out, err) == (1, "", f"dask_big_picture.py: {message}\n")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["huge.tif", "in.pgm", "s.OMS"]


def test_example_leaves_a_folder_that_is_no_zarr_array_alone(tmp_path):
    tifffile = pytest.importorskip("tifffile")
    tifffile.imwrite(tmp_path / "in.tif", make_picture(40, 30, seed=1))
    script = write_script(tmp_path / "s.OMS", [0])
    (tmp_path / "keep").mkdir()
    (tmp_path / "keep" / "file").write_bytes(b"mine")

    rc, out, err = run_example(tmp_path / "in.tif", tmp_path / "keep", "--script", script)

    assert (rc, out) == (1, ""), out + err
    assert err == f"dask_big_picture.py: {tmp_path / 'keep'}: exists and is not a Zarr array; nothing was written\n"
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
