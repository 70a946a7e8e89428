#!/usr/bin/python3
"""Runs a Ravix filter script over one big picture on a Dask cluster.

usage: dask_big_picture.py INPUT.tif OUTPUT.zarr --script S.OMS [--scheduler ADDRESS] [--workers N]
                           [--rows N] [--tiff OUTPUT.tif]

The picture (a TIFF, PNG or PGM) is never read whole: each task reads its
chunk of rows with ravix.read_rows, which reads the file as `ravix-cli run`
does, runs the script's passes on it with ravix.dask.apply (with the rows
its neighbours lend it) and writes its rows as one chunk of the Zarr array
OUTPUT.zarr. A picture that the row reader reads only whole (a palette or
MinIsWhite TIFF, one turned by its Orientation tag) is read by one task when
it fits in memory and refused otherwise. The bytes are those of `ravix-cli
run INPUT.tif -o OUT --script S.OMS`.

The array is written beside OUTPUT.zarr under a hidden temporary name and
takes its place only once it is complete, so a run that fails leaves an
earlier OUTPUT.zarr as it was. An OUTPUT.zarr that is a Zarr array already
is replaced; any other existing OUTPUT.zarr stops the run before anything is
written. With --tiff the result is then written, tile by tile, as a TIFF
too, in the same way: a temporary file beside OUTPUT.tif, flushed to disk
and renamed over it. An OUTPUT.tif that is INPUT.tif under any name stops
the run before anything is written.

Every failure is one line on standard error, naming the file, and exit
status 1; wrong usage is status 2.

Without --scheduler a local cluster of N worker processes (default 2, one
thread each) is started on 127.0.0.1 and closed at the end. With one, the
run uses that cluster and leaves it as it was; the workers must see
INPUT.tif and OUTPUT.zarr under the same paths (a shared file system) and
import `ravix`.
"""
import argparse
import contextlib
import logging
import os
import shutil
import stat
import sys
import time
import uuid

import ravix
import ravix.dask

PROG = os.path.basename(__file__)
LOOPBACK_ANY_PORT = "127.0.0.1:0"
TILE = 1024


class Refused(Exception):
    """The run as asked would destroy something, cannot start, or failed."""


def same_file(a, b):
    """Whether the two paths name one file, links followed."""
    try:
        sa, sb = os.stat(a), os.stat(b)
    except OSError:
        return False
    return (sa.st_dev, sa.st_ino) == (sb.st_dev, sb.st_ino)


def check_outputs(source, output, tiff):
    if os.path.lexists(output) and not os.path.isfile(os.path.join(output, ".zarray")):
        raise Refused(f"{output}: exists and is not a Zarr array; nothing was written")
    if not tiff:
        return
    if same_file(tiff, source):
        raise Refused(f"{tiff}: the output would replace the input {source}; nothing was written")
    if os.path.isdir(tiff):
        raise Refused(f"{tiff}: it is a folder, not a picture file; nothing was written")
    if not os.path.isdir(os.path.dirname(os.path.realpath(tiff))):
        raise Refused(f"{tiff}: its folder does not exist; nothing was written")


def planned(path, rows, steps):
    """The lazy result, in equal chunks but for the last, as Zarr wants them."""
    picture = ravix.dask.load(path, rows or None)  # OSError names the file
    try:
        result = ravix.dask.apply(picture, steps)
    except ValueError as error:
        raise Refused(f"{path}: {error}") from None
    chunks = result.chunks[0]
    if any(r != chunks[0] for r in chunks[:-1]) or chunks[-1] > chunks[0]:
        result = result.rechunk((chunks[0], result.shape[1]))
    return result


def beside(path, what):
    """A hidden name in the folder of `path` for a file of this run."""
    folder, name = os.path.split(path)
    return os.path.join(folder, f".{name}.{uuid.uuid4().hex[:12]}.{what}")


def write_zarr(result, output):
    """The result as the Zarr array `output`, which changes only once the new
    array is complete; a link to an array goes on naming the new one."""
    target = os.path.realpath(output)
    new = beside(target, "tmp")
    try:
        try:
            # Made here, so that a folder that takes no files is named as the output.
            os.makedirs(os.path.dirname(new), exist_ok=True)
            os.mkdir(new)
            result.to_zarr(new)
        except OSError as error:
            if error.strerror is None:
                raise  # the picture's reader, naming the picture
            raise Refused(f"{output}: {error.strerror}") from None
        if not os.path.lexists(target):
            os.rename(new, target)
            return
        old = beside(target, "old")
        os.rename(target, old)
        try:
            os.rename(new, target)
        except OSError:
            os.rename(old, target)
            raise
        shutil.rmtree(old, ignore_errors=True)
    finally:
        if os.path.lexists(new):
            shutil.rmtree(new, ignore_errors=True)


def write_tiff(zarr_path, tiff_path):
    """The Zarr array as a tiled TIFF, one tile in memory at a time, as
    ravix-cli writes a file: a regular file (or a new one) only replaced by a
    complete one, with the old one's permissions; a device or FIFO written in
    place."""
    import tifffile
    import zarr

    levels = zarr.open(zarr_path, mode="r")
    height, width = levels.shape

    def tiles():
        for y in range(0, height, TILE):
            for x in range(0, width, TILE):
                yield levels[y:y + TILE, x:x + TILE]

    def write(out):
        tifffile.imwrite(out, tiles(), shape=levels.shape, dtype=levels.dtype, tile=(TILE, TILE),
                         bigtiff=height * width > 2 ** 31, photometric="minisblack")

    target = os.path.realpath(tiff_path)
    try:
        old = os.stat(target)
    except FileNotFoundError:
        old = None
    if old is not None and not stat.S_ISREG(old.st_mode):
        write(tiff_path)
        return
    new = beside(target, "tmp")
    try:
        with open(new, "xb") as out:  # the umask decides, as for any new file
            write(out)
            out.flush()
            if old is not None:
                os.fchmod(out.fileno(), stat.S_IMODE(old.st_mode))
            os.fsync(out.fileno())
        os.rename(new, target)
        folder = os.open(os.path.dirname(target), os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        try:
            os.fsync(folder)
        finally:
            os.close(folder)
    except OSError as error:
        raise Refused(f"{tiff_path}: {error.strerror or error}") from None
    finally:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(new)


def one_line(error):
    """What went wrong, naming the file: the program's messages name it
    already, the system's carry it beside."""
    text = f"{error.filename}: {error.strerror}" if isinstance(error, OSError) and error.filename else str(error)
    return " ".join(text.splitlines()) or type(error).__name__


def run(args, result):
    from distributed import Client, LocalCluster

    if args.scheduler:
        with Client(args.scheduler):
            write_zarr(result, args.output)
    else:
        # Only the loopback interface: the cluster is this machine's alone.
        # The workers' own logs stay quiet: a failure is told once, here.
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None, scheduler_kwargs={"dashboard_address": LOOPBACK_ANY_PORT},
                          worker_dashboard_address=LOOPBACK_ANY_PORT, silence_logs=logging.CRITICAL + 1) as cluster, \
                Client(cluster):
            write_zarr(result, args.output)
    if args.tiff:
        write_tiff(args.output, args.tiff)


def main(argv=None):
    parser = argparse.ArgumentParser(prog=PROG, description=__doc__.split("\n\n")[0])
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
        check_outputs(args.input, args.output, args.tiff)
        # The graph is made here, so a bad picture is refused before a cluster starts.
        result = planned(args.input, args.rows, steps)
        start = time.monotonic()
        run(args, result)
    except Exception as error:  # whatever the cluster raises too: one line, no traceback
        print(f"{PROG}: {one_line(error)}", file=sys.stderr)
        return 1
    print(f"done: {args.output}, time: {time.monotonic() - start:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
