"""The picture library's module is found relative to the Python module's own
file (links followed) and nowhere else: a copy of the module without one in
its place never takes the build tree's, and names where it looked."""
import os
import pathlib
import shutil
import subprocess
import sys

import numpy as np
import pytest

import ravix

LOAD = "import ravix, sys\ntry:\n    ravix.load(sys.argv[1])\nexcept OSError as e:\n    print(e)\nelse:\n    print('loaded')\n"


@pytest.mark.parametrize("formats, through_link", [("none", False), ("none", True), ("built", False),
                                                   ("built", True)])
def test_the_formats_module_is_looked_for_beside_the_python_module(formats, through_link, tmp_path):
    real = pathlib.Path(ravix.__file__).resolve()
    built = real.parents[2] / "ravix" / "ravix-formats.so"
    assert built.exists()  # the build tree has the installed layout
    root = tmp_path.resolve()
    site = root / "lib" / "python3" / "dist-packages"
    site.mkdir(parents=True)
    shutil.copy(real, site / real.name)
    beside = root / "lib" / "ravix" / "ravix-formats.so"
    if formats == "built":
        beside.parent.mkdir()
        shutil.copy(built, beside)
    path = site
    if through_link:
        path = root / "elsewhere"
        path.mkdir()
        (path / real.name).symlink_to(site / real.name)
    picture = root / "in.png"
    ravix.save(np.zeros((20, 30), np.uint8), str(picture))
    env = dict(os.environ, PYTHONPATH=str(path), LD_DEBUG="files")
    done = subprocess.run([sys.executable, "-c", LOAD, str(picture)], capture_output=True, text=True,
                          timeout=60, env=env, cwd=root)
    assert f"file={built}" not in done.stderr
    if formats == "built":
        assert done.stdout == "loaded\n"
    else:
        assert done.stdout == (f"{picture}: the picture library module cannot be loaded: {beside}: "
                               "cannot open shared object file: No such file or directory\n")
