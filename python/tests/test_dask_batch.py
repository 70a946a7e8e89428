"""examples/dask_batch.py on local clusters of worker processes: the outputs
are ravix-cli's to the byte, only the loopback interface is listened on, and
nothing of the cluster outlives the batch."""
import os
import pathlib
import socket
import struct
import subprocess
import sys
import time
import uuid

import numpy as np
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


def gif_bytes(levels):
    """A grey GIF whose codes are all literals: a clear code every 200
    pixels keeps the codes 9 bits wide, so no compressor is needed."""
    height, width = levels.shape
    header = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    palette = bytes(v for level in range(256) for v in (level, level, level))
    image = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    flat = levels.ravel().tolist()
    codes = []
    for start in range(0, len(flat), 200):
        codes += [256] + flat[start:start + 200]
    codes.append(257)
    data, bits, count = bytearray(), 0, 0
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits)
    blocks = b"".join(bytes([len(data[k:k + 255])]) + data[k:k + 255] for k in range(0, len(data), 255))
    return header + palette + image + b"\x08" + blocks + b"\x00;"


def ppm_bytes(levels):
    """A 6-bit PPM dump as the loader reads it: a 14-byte header, then the
    320 x 200 levels divided by 4, padded to 240 rows."""
    return b"P5\n320 200\n63\n" + (levels // 4).tobytes() + bytes(320 * 40)


def test_gif_and_ppm_results_are_named_to_read_back(tmp_path, cli, batch_env):
    folder, outdir, expected = tmp_path / "in", tmp_path / "out", tmp_path / "expected"
    folder.mkdir()
    expected.mkdir()
    script = three_step_script(tmp_path / "s.OMS")
    (folder / "a.gif").write_bytes(gif_bytes(make_picture(40, 30, seed=20)))
    (folder / "B.GIF").write_bytes(gif_bytes(make_picture(33, 17, seed=21)))
    (folder / "c.ppm").write_bytes(ppm_bytes(make_picture(320, 200, seed=22)))
    ravix.save(make_picture(50, 20, seed=23), folder / "d.pgm")
    ravix.save(make_picture(320, 200, seed=24), folder / "e.vga")
    assert np.array_equal(ravix.load(folder / "a.gif"), make_picture(40, 30, seed=20))
    assert np.array_equal(ravix.load(folder / "c.ppm"), make_picture(320, 200, seed=22) // 4 * 4)
    names = {"a.gif": "a.png", "B.GIF": "B.png", "c.ppm": "c.raw", "d.pgm": "d.pgm", "e.vga": "e.vga"}
    for source, target in names.items():
        run_cli(cli, folder / source, expected / target, "--script", script)

    rc, out, err, _ = run_example([folder, outdir, "--script", script, "--workers", 1], batch_env)

    assert rc == 0, out + err
    assert out.startswith("done: 5, failed: 0, time: ")
    assert sorted(p.name for p in outdir.iterdir()) == sorted(names.values())
    for target in names.values():
        assert (outdir / target).read_bytes() == (expected / target).read_bytes(), target
        ravix.load(outdir / target)  # reads back as a picture


def tree_of(root):
    """Every file, folder and link under root with what it holds."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = pathlib.Path(folder, name)
            found[str(path)] = (os.readlink(path) if path.is_symlink()
                                else None if path.is_dir() else path.read_bytes())
    return found


def outdir_is_folder(folder, tmp_path):
    return folder, folder / "a.png", folder / "a.png"


def outdir_links_to_folder(folder, tmp_path):
    (tmp_path / "out").symlink_to(folder)
    return tmp_path / "out", tmp_path / "out" / "a.png", folder / "a.png"


def outdir_inside_through_a_link(folder, tmp_path):
    (folder / "sub").symlink_to(folder)
    return folder / "sub", folder / "sub" / "a.png", folder / "a.png"


def output_is_a_hard_link(folder, tmp_path):
    (tmp_path / "out").mkdir()
    os.link(folder / "c.raw", tmp_path / "out" / "c.raw")
    return tmp_path / "out", tmp_path / "out" / "c.raw", folder / "c.raw"


def output_is_a_link_to_an_input(folder, tmp_path):
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "b.pgm").symlink_to(folder / "b.pgm")
    return tmp_path / "out", tmp_path / "out" / "b.pgm", folder / "b.pgm"


@pytest.mark.parametrize("layout", [outdir_is_folder, outdir_links_to_folder, outdir_inside_through_a_link,
                                    output_is_a_hard_link, output_is_a_link_to_an_input])
def test_an_output_that_would_replace_an_input_is_refused(layout, tmp_path, batch_env):
    folder = tmp_path / "in"
    folder.mkdir()
    script = three_step_script(tmp_path / "s.OMS")
    ravix.save(make_picture(20, 20, seed=30), folder / "a.png")
    ravix.save(make_picture(20, 20, seed=31), folder / "b.pgm")
    ravix.save(make_picture(320, 200, seed=32), folder / "c.raw")
    outdir, target, source = layout(folder, tmp_path)
    before = tree_of(tmp_path)

    rc, out, err, _ = run_example([folder, outdir, "--script", script], batch_env)

    assert (rc, out) == (1, ""), out + err
    assert err == f"dask_batch.py: {target}: the output would replace the input {source}; nothing was written\n"
    assert tree_of(tmp_path) == before


@pytest.mark.parametrize("inputs, target", [
    (["p.gif", "p.png"], "p.png"),
    (["q.PPM", "q.raw"], "q.raw"),
    (["r.log", "r.raw"], "r.raw"),
], ids=["gif and png", "ppm and raw", "log and raw"])
def test_two_pictures_for_one_output_are_refused(inputs, target, tmp_path, batch_env):
    folder = tmp_path / "in"
    folder.mkdir()
    script = three_step_script(tmp_path / "s.OMS")
    for name in inputs:
        (folder / name).write_bytes(b"any")  # refused before anything is read
    before = tree_of(tmp_path)

    rc, out, err, _ = run_example([folder, tmp_path / "out", "--script", script], batch_env)

    first, second = sorted(inputs)
    assert (rc, out) == (1, ""), out + err
    assert err == (f"dask_batch.py: {tmp_path / 'out' / target}: both {folder / first} and {folder / second} "
                   "would be written there; nothing was written\n")
    assert tree_of(tmp_path) == before


def test_every_failure_of_the_batch_is_one_line_naming_the_file(tmp_path, batch_env):
    script = three_step_script(tmp_path / "s.OMS")
    (tmp_path / "in").mkdir()
    ravix.save(make_picture(20, 20, seed=33), tmp_path / "in" / "a.pgm")
    closed = socket.socket()  # bound, never listening: connections are refused
    closed.bind(("127.0.0.1", 0))
    scheduler = f"tcp://127.0.0.1:{closed.getsockname()[1]}"
    cases = [
        ([tmp_path / "missing", tmp_path / "out"], f"{tmp_path / 'missing'}: No such file or directory"),
        ([tmp_path / "s.OMS", tmp_path / "out"], f"{tmp_path / 's.OMS'}: Not a directory"),
        ([tmp_path / "in", tmp_path / "out", "--scheduler", scheduler],
         f"Timed out trying to connect to {scheduler} after 1 s"),
    ]
    env = dict(batch_env, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
    with closed:
        for args, message in cases:
            rc, out, err, _ = run_example([*args, "--script", script], env)
            assert (rc, out, err) == (1, "", f"dask_batch.py: {message}\n")
