#!/usr/bin/env python3
"""The rules of check_layers.py on small trees made here: each case adds one
include to a sound tree and says whether the check must fail on it, and with
which line.  Usage: tools/test_check_layers.py"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# A tree that passes: the core's floors, the library over them, the public
# headers, and front-ends that include those and their own files.
SOUND = {
    "core/picture/picture.h": "",
    "core/engine/region.h": '#include "core/picture/picture.h"\n',
    "core/files/io_error.h": "",
    "lib/internal.h": '#include "core/engine/region.h"\n#include "ravix/picture.h"\n',
    "include/ravix/picture.h": "#include <string>\n",
    "include/ravix/ravix.h": '#include "ravix/picture.h"\n',
    "cli/common.h": '#include <CLI/CLI.hpp>\n#include "ravix/picture.h"\n',
    "cli/main.cpp": '#include "cli/common.h"\n#include <ravix/ravix.h>\n',
    "python/source.h.in": "",
    "python/module.cpp": '#include "ravix/ravix.h"\n#include "source.h"\n',
    "web/ravix_web.cpp": '#include "ravix/ravix.h"\n',
    "web/formats_web.cpp": '#include "core/files/io_error.h"\n',
}

# (file, the include it gains, the fault expected or None)
CASES = [
    ("cli/common.h", '#include "core/engine/region.h"', "beyond the public API: cli/common.h -> core/engine/region.h"),
    ("cli/main.cpp", "#include <core/files/io_error.h>", "beyond the public API: cli/main.cpp -> core/files/io_error.h"),
    ("cli/main.cpp", '#include "lib/internal.h"', "beyond the public API: cli/main.cpp -> lib/internal.h"),
    ("python/module.cpp", '#include "core/picture/picture.h"',
     "beyond the public API: python/module.cpp -> core/picture/picture.h"),
    ("web/ravix_web.cpp", '#include "core/files/io_error.h"',
     "beyond the public API: web/ravix_web.cpp -> core/files/io_error.h"),
    ("include/ravix/ravix.h", '#include "core/engine/region.h"',
     "beyond the public API: include/ravix/ravix.h -> core/engine/region.h"),
    ("core/picture/picture.h", '#include "ravix/picture.h"',
     "arrow up or across: core/picture/picture.h -> include/ravix/picture.h"),
    # The page's formats module and the library stand on the core.
    ("web/formats_web.cpp", '#include "core/engine/region.h"', None),
    ("lib/internal.h", '#include "core/files/io_error.h"', None),
    ("cli/main.cpp", "#include <vector>", None),
]


def run_check(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, [line[len("FAULT "):] for line in done.stdout.splitlines() if line.startswith("FAULT ")]


class CheckLayersTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        self.assertEqual(run_check(SOUND), (0, []))

    def test_each_case(self):
        for path, include, fault in CASES:
            with self.subTest(path=path, include=include):
                tree = dict(SOUND)
                tree[path] = include + "\n" + tree[path]
                self.assertEqual(run_check(tree), (1, [fault]) if fault else (0, []))


if __name__ == "__main__":
    unittest.main()
