"""examples/dask_batch.py on local clusters of worker processes: the outputs
are ravix-cli's to the byte, only the loopback interface is listened on, and
nothing of the cluster outlives the batch."""
import os
import pathlib
import subprocess
import sys
import time
import uuid

import pytest

import ravix
from conftest import make_picture, run_cli, write_script

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "dask_batch.py"
TIMEOUT = 60


def tag_of(env):
    return f"RAVIX_BATCH_TAG={env['RAVIX_BATCH_TAG']}"


def tagged_processes(tag):
    """Processes whose environment carries the tag, that is all the batch started."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if tag.encode() in (entry / "environ").read_bytes().split(b"\0"):
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def listening_addresses(pids):
    """(ip in hex, port) of every listening TCP socket the processes hold; an
    IPv6 one shows as its 32 hex digits."""
    inodes = set()
    for pid in pids:
        try:
            for fd in pathlib.Path(f"/proc/{pid}/fd").iterdir():
                link = os.readlink(fd)
                if link.startswith("socket:["):
                    inodes.add(link[8:-1])
        except OSError:
            pass
    found = set()
    for table in ("tcp", "tcp6"):
        for line in pathlib.Path(f"/proc/net/{table}").read_text().splitlines()[1:]:
            fields = line.split()
            if fields[3] == "0A" and fields[9] in inodes:  # 0A: LISTEN
                found.add(tuple(fields[1].split(":")))
    return found


def run_example(args, env):
    """Runs the example, watching the sockets of everything it starts; returns
    the finished process, its output and every listening address seen."""
    seen = set()
    with subprocess.Popen([sys.executable, str(EXAMPLE), *map(str, args)], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True) as proc:
        deadline = time.monotonic() + TIMEOUT
        while proc.poll() is None and time.monotonic() < deadline:
            seen |= listening_addresses(tagged_processes(tag_of(env)))
            time.sleep(0.2)
        if proc.poll() is None:
            proc.kill()
        out, err = proc.communicate()
    return proc.returncode, out, err, seen


@pytest.fixture
def batch_env():
    env = dict(os.environ, RAVIX_BATCH_TAG=str(uuid.uuid4()))
    yield env
    for pid in tagged_processes(tag_of(env)):  # only ever the batch's own leftovers
        try:
            os.kill(pid, 9)
        except OSError:
            pass


def three_step_script(path):
    # Three filters of different tree categories, taken from the catalogue.
    steps = list({f.category: f.index for f in reversed(ravix.filters()) if f.category}.values())[:3]
    assert len(steps) == 3
    return write_script(path, steps)


def test_fifty_pictures_on_two_local_workers(tmp_path, cli, batch_env):
    folder, outdir, expected = tmp_path / "in", tmp_path / "out", tmp_path / "expected"
    folder.mkdir()
    expected.mkdir()
    script = three_step_script(tmp_path / "s.OMS")
    names = [f"p{k:02}.png" if k % 2 else f"p{k:02}.raw" for k in range(50)]
    for k, name in enumerate(names):
        ravix.save(make_picture(320, 200, seed=100 + k), folder / name)
        run_cli(cli, folder / name, expected / name, "--script", script)

    rc, out, err, listening = run_example([folder, outdir, "--script", script, "--workers", 2], batch_env)

    assert rc == 0, out + err
    assert out.startswith("done: 50, failed: 0, time: ")
    assert sorted(p.name for p in outdir.iterdir()) == sorted(names)
    for name in names:
        assert (outdir / name).read_bytes() == (expected / name).read_bytes(), name
    assert listening, "the cluster was never seen listening"
    loopback = {"0100007F"}  # 127.0.0.1 as /proc/net/tcp writes it
    assert {ip for ip, _ in listening} <= loopback, listening
    tag = tag_of(batch_env)
    deadline = time.monotonic() + 5
    while tagged_processes(tag) and time.monotonic() < deadline:
        time.sleep(0.1)
    assert tagged_processes(tag) == []


def test_failures_are_reported_on_a_running_cluster(tmp_path, batch_env):
    from distributed import Client, LocalCluster

    folder, outdir = tmp_path / "in", tmp_path / "out"
    folder.mkdir()
    script = three_step_script(tmp_path / "s.OMS")
    ravix.save(make_picture(320, 200, seed=7), folder / "good.png")
    bad = folder / "bad.png"
    bad.write_bytes(b"not a picture")
    with pytest.raises(OSError) as refused:
        ravix.load(bad)

    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None, scheduler_kwargs={"dashboard_address": "127.0.0.1:0"},
                      worker_dashboard_address="127.0.0.1:0") as cluster, Client(cluster) as client:
        rc, out, err, _ = run_example([folder, outdir, "--script", script, "--scheduler", cluster.scheduler_address],
                                      batch_env)
        assert len(client.scheduler_info()["workers"]) == 1  # the cluster is left as it was

    assert rc == 1, out + err
    lines = out.splitlines()
    assert lines[0].startswith("done: 1, failed: 1, time: ")
    assert lines[1:] == [f"  {bad}: {str(refused.value).removeprefix(f'{bad}: ')}"]
    assert sorted(p.name for p in outdir.iterdir()) == ["good.png"]
