#!/usr/bin/python3
"""Runs a Ravix filter script over one big picture on a Dask cluster.

usage: dask_big_picture.py INPUT.tif OUTPUT.zarr --script S.OMS [--scheduler ADDRESS] [--workers N]
                           [--rows N] [--tiff OUTPUT.tif]

The TIFF is read through its Zarr view, never whole: each task reads its
chunk of rows (with the rows its neighbours lend it) from INPUT.tif, runs
the script's passes on it with ravix.dask.apply, and writes its rows as one
chunk of the Zarr array OUTPUT.zarr. The bytes are those of `ravix-cli run
INPUT.tif -o OUT --script S.OMS` on the whole picture. An OUTPUT.zarr that
is a Zarr array already is replaced; any other existing OUTPUT.zarr stops
the run before anything is written. With --tiff the Zarr array is then
written, tile by tile, as a TIFF too.

Without --scheduler a local cluster of N worker processes (default 2, one
thread each) is started on 127.0.0.1 and closed at the end. With one, the
run uses that cluster and leaves it as it was; the workers must see
INPUT.tif and OUTPUT.zarr under the same paths (a shared file system) and
import `ravix`.
"""
import argparse
import contextlib
import os
import sys
import time

import numpy

import ravix

LOOPBACK_ANY_PORT = "127.0.0.1:0"
# Rows per chunk by default: chunks of about 16 MiB.
CHUNK_BYTES = 1 << 24
TILE = 1024


class Refused(Exception):
    """The run as asked would destroy something, or cannot start."""


class TiffLevels:
    """The levels of a TIFF's first picture through tifffile's Zarr view,
    opened anew wherever rows are read: an open view cannot travel to a
    worker, the path can."""

    def __init__(self, path):
        self.path = path
        with self._view() as levels:
            self.shape, self.dtype, self.ndim = levels.shape, levels.dtype, levels.ndim

    @contextlib.contextmanager
    def _view(self):
        import tifffile
        import zarr

        with tifffile.TiffFile(self.path) as tiff:
            levels = zarr.open(tiff.aszarr(), mode="r")
            if isinstance(levels, zarr.hierarchy.Group):  # a pyramid: its full-size level
                levels = levels[sorted(levels.array_keys())[0]]
            yield levels

    def __getitem__(self, key):
        with self._view() as levels:
            return levels[key]


def open_picture(path, rows):
    """The TIFF as a Dask array of chunks of `rows` rows (0: about
    CHUNK_BYTES each); refused unless it is a 2-D uint8 picture."""
    import dask.array as da
    import tifffile

    try:
        levels = TiffLevels(path)
    except (tifffile.TiffFileError, ValueError) as error:
        raise Refused(f"{path}: not a TIFF picture ({error})") from None
    if levels.ndim != 2:
        raise Refused(f"{path}: a picture must be a 2-D array (height x width), not {levels.ndim}-D")
    if levels.dtype != "uint8":
        raise Refused(f"{path}: a picture must hold uint8 levels, not {levels.dtype}")
    width = levels.shape[1]
    rows = rows or max(ravix.MIN_SIDE, CHUNK_BYTES // max(width, 1))
    return da.from_array(levels, chunks=(rows, width), asarray=True, lock=False,
                         meta=numpy.empty((0, 0), levels.dtype))


def planned(path, rows, steps):
    """The lazy result, in equal chunks but for the last, as Zarr wants them."""
    try:
        result = ravix.dask.apply(open_picture(path, rows), steps)
    except ValueError as error:
        raise Refused(f"{path}: {error}") from None
    chunks = result.chunks[0]
    if any(r != chunks[0] for r in chunks[:-1]) or chunks[-1] > chunks[0]:
        result = result.rechunk((chunks[0], result.shape[1]))
    return result


def check_output(path):
    if os.path.lexists(path) and not os.path.isfile(os.path.join(path, ".zarray")):
        raise Refused(f"{path}: exists and is not a Zarr array; nothing was written")


def write_tiff(zarr_path, tiff_path):
    """The Zarr array as a tiled TIFF, one tile in memory at a time."""
    import tifffile
    import zarr

    levels = zarr.open(zarr_path, mode="r")
    height, width = levels.shape

    def tiles():
        for y in range(0, height, TILE):
            for x in range(0, width, TILE):
                yield levels[y:y + TILE, x:x + TILE]

    tifffile.imwrite(tiff_path, tiles(), shape=levels.shape, dtype=levels.dtype, tile=(TILE, TILE),
                     bigtiff=height * width > 2 ** 31, photometric="minisblack")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("input", metavar="INPUT.tif")
    parser.add_argument("output", metavar="OUTPUT.zarr")
    parser.add_argument("--script", required=True, metavar="S.OMS")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--workers", type=int, default=2, metavar="N", help="local worker processes (default 2)")
    parser.add_argument("--rows", type=int, default=0, metavar="N",
                        help="rows per chunk (default: chunks of about 16 MiB)")
    parser.add_argument("--tiff", metavar="OUTPUT.tif", help="also write the result as a TIFF")
    args = parser.parse_args(argv)
    if args.workers < 1:
        parser.error("--workers must be at least 1")
    if args.rows < 0:
        parser.error("--rows must be at least 1")

    try:
        steps = ravix.read_script(args.script)
        check_output(args.output)
        # The graph is made here, so a bad picture is refused before a cluster starts.
        result = planned(args.input, args.rows, steps)
    except (Refused, OSError, ValueError) as error:
        print(f"dask_big_picture: {error}", file=sys.stderr)
        return 1

    from distributed import Client, LocalCluster

    start = time.monotonic()
    try:
        if args.scheduler:
            with Client(args.scheduler):
                result.to_zarr(args.output, overwrite=True)
        else:
            # Only the loopback interface: the cluster is this machine's alone.
            with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                              dashboard_address=None, scheduler_kwargs={"dashboard_address": LOOPBACK_ANY_PORT},
                              worker_dashboard_address=LOOPBACK_ANY_PORT) as cluster, Client(cluster):
                result.to_zarr(args.output, overwrite=True)
        if args.tiff:
            write_tiff(args.output, args.tiff)
    except (Refused, OSError, ValueError) as error:
        print(f"dask_big_picture: {error}", file=sys.stderr)
        return 1
    print(f"done: {args.output}, time: {time.monotonic() - start:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
