"""Shared pictures, scripts and the ravix-cli the module is compared with."""
import os
import struct
import subprocess

import numpy as np
import pytest


def make_picture(width, height, seed):
    """Gradients under noise, a flat block and both extreme levels: something
    for edge, statistics and threshold filters alike."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    base = (x * 255 // (width - 1) + y * 97 // (height - 1)) % 256
    levels = np.clip(base + rng.integers(-40, 41, size=(height, width)), 0, 255).astype(np.uint8)
    levels[height // 3:height // 2, width // 4:width // 2] = rng.integers(0, 256)
    levels[:3, :] = 0
    levels[-3:, -7:] = 255
    return levels


def write_script(path, steps):
    """An .OMS file: the step count, then one index per step (16-bit little-endian)."""
    path.write_bytes(struct.pack(f"<{len(steps) + 1}H", len(steps), *steps))
    return path


@pytest.fixture(scope="session")
def cli():
    path = os.environ.get("RAVIX_CLI")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("RAVIX_CLI must name the built ravix-cli")
    return path


def run_cli(cli, source, target, *options):
    done = subprocess.run([cli, "run", str(source), "-o", str(target), *map(str, options)],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
