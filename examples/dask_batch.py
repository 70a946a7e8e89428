#!/usr/bin/python3
"""Runs a Ravix filter script over every picture of a folder on a Dask cluster.

usage: dask_batch.py FOLDER OUTDIR --script S.OMS [--scheduler ADDRESS] [--workers N]

Every picture is one task, taken by whichever worker is free: it is loaded,
run through the script and saved into OUTDIR under its name, the file
replaced only once the new one is complete. Names are kept where they read
back as what they hold; GIF pictures are written as .png, PPM and LOG ones
(always 320 x 200) as raw dumps under .raw. An output that would replace an
input, or two inputs that would land in one output, stop the batch before
anything is written. Every failure of the batch as a whole is one line on
standard error, naming the file, and exit status 1 (wrong usage: 2); a
picture that fails is listed after the others are done, and the batch ends
with status 1.

Without --scheduler a local cluster of N worker processes (default 2, one
thread each) is started on 127.0.0.1 and closed at the end. With one, the
batch runs on that cluster and leaves it as it was. Workers import `ravix`:
local ones inherit PYTHONPATH; on other machines it must be installed (or on
their PYTHONPATH), and FOLDER and OUTDIR must be the same paths there too.
The script is read here and sent to the workers as its steps.
"""
import argparse
import logging
import os
import sys
import time

import ravix

PROG = os.path.basename(__file__)
LOOPBACK_ANY_PORT = "127.0.0.1:0"


class Refused(Exception):
    """The batch as asked would destroy inputs or results."""


def run_one(source, target, steps):
    """One picture; returns None, or what went wrong in the program's words."""
    import ravix  # on the worker

    try:
        ravix.save(ravix.run_script(ravix.load(source), steps), target)
    except (OSError, ValueError, MemoryError) as error:
        return str(error) or type(error).__name__
    return None


def pictures_in(folder):
    """The folder's files in name order; hidden ones (such as half-written
    files of a save) are left out."""
    with os.scandir(folder) as entries:
        return sorted(e.name for e in entries if e.is_file() and not e.name.startswith("."))


def plan(folder, outdir):
    """(sources, targets) of the folder's pictures. Refused when a target
    is an input under any name (links, OUTDIR equal to FOLDER or inside it
    through a symbolic link) or two pictures share a target."""
    names = pictures_in(folder)
    sources = [os.path.join(folder, n) for n in names]
    targets = [os.path.join(outdir, ravix.output_name(n)) for n in names]
    inputs = {}
    for source in sources:
        try:
            st = os.stat(source)
        except OSError:
            continue  # fails on its own in the batch
        inputs.setdefault((st.st_dev, st.st_ino), source)
    taken = {}
    for source, target in zip(sources, targets):
        if target in taken:
            raise Refused(f"{target}: both {taken[target]} and {source} would be written there; nothing was written")
        taken[target] = source
        try:
            st = os.stat(target)
        except OSError:
            continue
        replaced = inputs.get((st.st_dev, st.st_ino))
        if replaced is not None:
            raise Refused(f"{target}: the output would replace the input {replaced}; nothing was written")
    return sources, targets


def run_batch(client, sources, targets, steps):
    """Maps the pictures over the cluster; returns (done, failed) with failed
    a list of (path, message)."""
    from distributed import as_completed

    futures = client.map(run_one, sources, targets, steps=steps, pure=False)
    source_of = {f.key: s for f, s in zip(futures, sources)}
    done, failed = 0, []
    for future in as_completed(futures):
        source = source_of[future.key]
        if future.status == "error":
            message = f"{type(future.exception()).__name__}: {future.exception()}"
        else:
            message = future.result()
        if message is None:
            done += 1
        else:
            # The program's messages name the file already.
            failed.append((source, message.removeprefix(source + ": ")))
        future.release()
    return done, sorted(failed)


def one_line(error):
    """What went wrong, naming the file: the program's messages name it
    already, the system's carry it beside."""
    text = f"{error.filename}: {error.strerror}" if isinstance(error, OSError) and error.filename else str(error)
    return " ".join(text.splitlines()) or type(error).__name__


def run(args, sources, targets, steps):
    """(done, failed) of the batch on the cluster asked for."""
    # Dask is imported only once the batch is sure to run: its import takes
    # seconds, and a refusal should not wait for it.
    from distributed import Client, LocalCluster

    if args.scheduler:
        with Client(args.scheduler) as client:
            return run_batch(client, sources, targets, steps)
    # Only the loopback interface: the cluster is this machine's alone.
    # The scheduler and the workers keep a small HTTP server (health,
    # metrics) even with the dashboard off; left alone it would take
    # every interface. The workers' own logs stay quiet: failures are told
    # here.
    with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, scheduler_kwargs={"dashboard_address": LOOPBACK_ANY_PORT},
                      worker_dashboard_address=LOOPBACK_ANY_PORT, silence_logs=logging.CRITICAL + 1) as cluster, \
            Client(cluster) as client:
        return run_batch(client, sources, targets, steps)


def main(argv=None):
    parser = argparse.ArgumentParser(prog=PROG, description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", metavar="FOLDER")
    parser.add_argument("outdir", metavar="OUTDIR")
    parser.add_argument("--script", required=True, metavar="S.OMS")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://10.0.0.5:8786")
    parser.add_argument("--workers", type=int, default=2, metavar="N", help="local worker processes (default 2)")
    args = parser.parse_args(argv)
    if args.workers < 1:
        parser.error("--workers must be at least 1")

    try:
        steps = ravix.read_script(args.script)
        sources, targets = plan(args.folder, args.outdir)
        os.makedirs(args.outdir, exist_ok=True)
        start = time.monotonic()
        done, failed = run(args, sources, targets, steps)
    except Exception as error:  # whatever the cluster raises too: one line, no traceback
        print(f"{PROG}: {one_line(error)}", file=sys.stderr)
        return 1
    elapsed = time.monotonic() - start

    print(f"done: {done}, failed: {len(failed)}, time: {elapsed:.2f} s")
    for source, message in failed:
        print(f"  {source}: {message}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
