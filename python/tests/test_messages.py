"""A file that cannot be read or written raises an OSError whose text is the
file and the reason, the line ravix-cli prints; a bad setting in the
environment is a Python warning, never a line the core writes to stderr."""
import errno
import os
import subprocess
import sys

import pytest

import ravix
from conftest import make_picture, write_script


def locked(path):
    """A file that may not be read, by root too (who reads any mode): the
    kernel's write-only compaction switch."""
    if os.geteuid() != 0:
        path.write_bytes(b"xy")
        path.chmod(0)
    elif os.path.exists("/proc/sys/vm/compact_memory"):
        path.symlink_to("/proc/sys/vm/compact_memory")
    else:
        pytest.skip("no file that root may not read")
    return path


def cut_pgm(path):
    path.write_bytes(b"P5\n16 16\n255\n" + bytes(100))
    return path


def short_raw(path):
    path.write_bytes(bytes(100))
    return path


def cut_script(path):
    path.write_bytes(bytes([3, 0, 1, 0]))
    return path


def proc_mem(path):
    path.symlink_to("/proc/self/mem")  # reading it at its start fails with EIO
    return path


def folder(path):
    path.mkdir()
    return path


NOT_FOUND = "the file does not exist"
DENIED = "the file may not be read (permission denied)"

# (what is done, the file it is done to, the exception, the reason)
CASES = [
    ("load", lambda t: t / "none.pgm", FileNotFoundError, NOT_FOUND),
    ("load", lambda t: t / "none.raw", FileNotFoundError, NOT_FOUND),
    ("load", lambda t: t / "none.png", FileNotFoundError, NOT_FOUND),
    ("load", lambda t: t / "none.tif", FileNotFoundError, NOT_FOUND),
    ("load", lambda t: t / "none.LOG", FileNotFoundError, NOT_FOUND),
    ("script", lambda t: t / "none.OMS", FileNotFoundError, NOT_FOUND),
    ("load", lambda t: locked(t / "locked.raw"), PermissionError, DENIED),
    ("load", lambda t: locked(t / "locked.png"), PermissionError, DENIED),
    ("script", lambda t: locked(t / "locked.OMS"), PermissionError, DENIED),
    ("load", lambda t: folder(t / "folder"), IsADirectoryError, "it is a folder, not a picture file"),
    ("script", lambda t: folder(t / "folder"), IsADirectoryError, "it is a folder, not a script file"),
    ("script", lambda t: cut_script(t / "cut.OMS"), OSError, "the file is cut short"),
    ("load", lambda t: cut_pgm(t / "cut.pgm"), OSError, "the PGM data is cut short: 100 of 256 sample bytes are there"),
    ("load", lambda t: short_raw(t / "short.raw"), OSError,
     "the file is too small: a raw picture holds at least 64000 bytes (320 x 200)"),
    ("load", lambda t: proc_mem(t / "mem.LOG"), OSError, "the file cannot be read (Input/output error)"),
    ("save", lambda t: "/dev/full", OSError, "cannot write: No space left on device"),
    ("save", lambda t: t / "none" / "out.png", FileNotFoundError, "cannot write: No such file or directory"),
]


@pytest.mark.parametrize("action, where, error, reason", CASES,
                         ids=[f"{c[0]} {c[3][:24]} {i}" for i, c in enumerate(CASES)])
def test_failures_are_the_cli_line(action, where, error, reason, tmp_path, cli):
    picture = make_picture(320, 200, seed=4)
    source = tmp_path / "in.pgm"
    ravix.save(picture, source)
    path = where(tmp_path)
    with pytest.raises(OSError) as caught:
        if action == "load":
            ravix.load(path)
        elif action == "script":
            ravix.read_script(path)
        else:
            ravix.save(picture, path)
    assert type(caught.value) is error
    assert str(caught.value) == f"{path}: {reason}"
    if error is not OSError:
        assert caught.value.errno == {FileNotFoundError: errno.ENOENT, PermissionError: errno.EACCES,
                                      IsADirectoryError: errno.EISDIR}[error]

    args = {"load": [path, "-o", tmp_path / "out.png"],
            "script": [source, "-o", tmp_path / "out.png", "--script", path],
            "save": [source, "-o", path]}[action]
    done = subprocess.run([cli, "run", *map(str, args)], capture_output=True, text=True, timeout=60)
    assert done.returncode == 1
    assert done.stderr == f"ravix-cli run: {path}: {reason}\n"


@pytest.mark.parametrize("steps, reason", [
    ([0, 39], "filter 39 is not in the catalogue"),
    ([0] * 1001, "the script has 1001 steps; at most 1000 are allowed"),
])
def test_a_script_that_is_no_script_is_named(steps, reason, tmp_path, cli):
    bad = write_script(tmp_path / "bad.OMS", steps)
    with pytest.raises(ValueError) as caught:
        ravix.read_script(bad)
    assert str(caught.value) == f"{bad}: {reason}"
    source = tmp_path / "in.pgm"
    ravix.save(make_picture(320, 200, seed=4), source)
    done = subprocess.run([cli, "run", str(source), "-o", str(tmp_path / "out.png"), "--script", str(bad)],
                          capture_output=True, text=True, timeout=60)
    assert (done.returncode, done.stderr) == (1, f"ravix-cli run: {bad}: {reason}\n")


def test_bad_settings_are_python_warnings():
    code = ("import warnings\n"
            "with warnings.catch_warnings(record=True) as caught:\n"
            "    warnings.simplefilter('always')\n"
            "    import ravix\n"
            "for w in caught:\n"
            "    print(w.category.__name__, w.message)\n")
    env = dict(os.environ, RAVIX_THREADS="abc", RAVIX_CPU="fastest")
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""  # the core writes nothing of its own
    lines = done.stdout.splitlines()
    assert len(lines) == 2, lines
    assert lines[0] == "RuntimeWarning RAVIX_THREADS=abc is not a thread count; using all cores"
    assert lines[1].startswith(
        "RuntimeWarning RAVIX_CPU=fastest is not one of baseline, avx2, avx512, native; using ")
