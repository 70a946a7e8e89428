"""The module against callers who do the unexpected: Ctrl+C in a long run,
paths with NUL or with bytes that are not UTF-8, folders and devices where
files belong."""
import errno
import os
import pathlib
import signal
import threading
import time

import numpy as np
import pytest

import ravix
from conftest import make_picture, write_script

HURST = next(f.index for f in ravix.filters() if f.name == "Hurst Operator")

# ---- Ctrl+C


def timed(call):
    start = time.monotonic()
    call()
    return time.monotonic() - start


@pytest.mark.parametrize("run", [
    lambda a, passes, out: ravix.apply(a, HURST, times=passes, out=out),
    lambda a, passes, out: ravix.run_script(a, [HURST] * passes, out=out),
], ids=["apply", "run_script"])
def test_ctrl_c_stops_a_long_run_and_leaves_out_alone(run):
    # A pass of tens of milliseconds even on all cores: the whole run would
    # take many seconds, so a signal sent late on a loaded machine still
    # stops it far from its end.
    picture = make_picture(4096, 4096, seed=3)
    one_pass = min(timed(lambda: ravix.apply(picture, HURST)) for _ in range(3))
    passes = min(1000, max(100, int(20.0 / one_pass)))
    out = np.full(picture.shape, 7, np.uint8)
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            run(picture, passes, out)
        elapsed = time.monotonic() - start
    finally:
        timer.cancel()
        timer.join()
    assert elapsed < passes * one_pass / 4, (elapsed, passes, one_pass)
    assert (out == 7).all()


# ---- Paths


SMALL = make_picture(16, 16, seed=5)
PATH_CALLS = {
    "load": ravix.load,
    "save": lambda p: ravix.save(SMALL, p),
    "read_script": ravix.read_script,
    "run_script": lambda p: ravix.run_script(SMALL, p),
}


@pytest.mark.parametrize("name", PATH_CALLS)
@pytest.mark.parametrize("as_path", [str, os.fsencode], ids=["str", "bytes"])
def test_a_nul_in_a_path_is_refused(name, as_path, tmp_path):
    # The files the paths name up to the NUL are there, to be (mis)read or overwritten.
    (tmp_path / "x.png").write_bytes(b"")
    write_script(tmp_path / "x.OMS", [0])
    before = {p.name: p.read_bytes() for p in tmp_path.iterdir()}
    stem = "x.OMS" if "script" in name else "x.png"
    with pytest.raises(ValueError, match="embedded null byte"):
        PATH_CALLS[name](as_path(str(tmp_path / stem) + "\0.tif"))
    assert {p.name: p.read_bytes() for p in tmp_path.iterdir()} == before


@pytest.mark.parametrize("as_path", [
    lambda raw: raw, os.fsdecode, lambda raw: pathlib.Path(os.fsdecode(raw)),
], ids=["bytes", "surrogate-escaped str", "pathlib.Path"])
def test_names_that_are_not_utf8_work_as_in_open(as_path, tmp_path):
    picture = make_picture(320, 200, seed=6)
    folder = os.fsencode(tmp_path)
    ravix.save(picture, as_path(folder + b"/p\xff.png"))
    assert os.listdir(folder) == [b"p\xff.png"]
    assert np.array_equal(ravix.load(as_path(folder + b"/p\xff.png")), picture)
    with open(folder + b"/s\xff.OMS", "wb") as script:
        script.write(bytes([2, 0, HURST, 0, 0, 0]))
    assert ravix.read_script(as_path(folder + b"/s\xff.OMS")) == [HURST, 0]
    assert np.array_equal(ravix.run_script(picture, as_path(folder + b"/s\xff.OMS")),
                          ravix.run_script(picture, [HURST, 0]))
    missing = folder + b"/q\xfe.png"
    with pytest.raises(FileNotFoundError) as caught:
        ravix.load(as_path(missing))
    assert str(caught.value) == f"{os.fsdecode(missing)}: the file does not exist"
    target = folder + b"/no\xff/p.png"
    with pytest.raises(FileNotFoundError) as caught:
        ravix.save(picture, as_path(target))
    assert str(caught.value) == f"{os.fsdecode(target)}: cannot write: No such file or directory"


# ---- Folders, devices and pipes


def fifo(tmp_path):
    path = tmp_path / "pipe.OMS"
    os.mkfifo(path)  # opened for reading, it would wait for a writer
    return path


@pytest.mark.parametrize("call, where, error, text", [
    (ravix.load, lambda t: t, IsADirectoryError, "it is a folder, not a picture file"),
    (ravix.load, lambda t: t / "folder.png", IsADirectoryError, "it is a folder, not a picture file"),
    (ravix.load, lambda t: "/dev/zero", OSError, "it is a device, not a picture file"),
    (ravix.load, lambda t: "/dev/null", OSError, "it is a device, not a picture file"),
    (ravix.read_script, lambda t: t / "folder.png", IsADirectoryError, "it is a folder, not a script file"),
    (PATH_CALLS["run_script"], lambda t: "/dev/zero", OSError,
     "it is a device, not a script file"),
    (ravix.read_script, fifo, OSError, "it is a pipe or socket, not a script file"),
    (ravix.load, lambda t: t / "none.png", FileNotFoundError, "the file does not exist"),
    (ravix.read_script, lambda t: t / "none.OMS", FileNotFoundError, "the file does not exist"),
], ids=["load folder", "load folder.png", "load /dev/zero", "load /dev/null", "read_script folder",
        "run_script /dev/zero", "read_script fifo", "load missing", "read_script missing"])
def test_what_is_not_a_file_is_named(call, where, error, text, tmp_path):
    (tmp_path / "folder.png").mkdir()
    path = where(tmp_path)
    with pytest.raises(OSError) as caught:
        call(path)
    assert type(caught.value) is error
    assert str(caught.value) == f"{path}: {text}"
    if error is IsADirectoryError:
        assert caught.value.errno == errno.EISDIR
