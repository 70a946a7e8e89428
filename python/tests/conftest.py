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


# ---- TIFF files of the variants readers tell apart ----

def lzw_tiff(path, picture):
    """An LZW TIFF (which tifffile reads only with imagecodecs), one strip of
    literal codes, a clear code every 200 so the codes stay 9 bits wide."""
    height, width = picture.shape
    codes = []
    levels = picture.tobytes()
    for i in range(0, len(levels), 200):
        codes += [256, *levels[i:i + 200]]
    bits = "".join(format(c, "09b") for c in codes + [257])
    bits += "0" * (-len(bits) % 8)
    data = int(bits, 2).to_bytes(len(bits) // 8, "big")
    # (tag, type, value): LONG 4, SHORT 3 (one value, held in place).
    tags = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 5), (262, 3, 1), (273, 4, 8 + 2 + 9 * 12 + 4),
            (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    ifd = struct.pack("<H", len(tags)) + b"".join(struct.pack("<HHII", tag, kind, 1, v) for tag, kind, v in tags)
    path.write_bytes(b"II*\0" + struct.pack("<I", 8) + ifd + bytes(4) + data)


def write_tiff_variant(variant, path, picture):
    """`picture` as a TIFF of the variant; what the file holds then reads as
    the picture only for the plain ones."""
    import tifffile

    palette = (np.arange(3 * 256, dtype=np.uint16).reshape(3, 256) * 997) % 65536
    rgb = np.stack([picture, picture[::-1], 255 - picture], axis=-1)
    write = {
        "striped": lambda: tifffile.imwrite(path, picture, rowsperstrip=7),
        "tiled": lambda: tifffile.imwrite(path, picture, tile=(32, 48)),
        "deflate": lambda: tifffile.imwrite(path, picture, rowsperstrip=16, compression="zlib"),
        "lzw": lambda: lzw_tiff(path, picture),
        "miniswhite": lambda: tifffile.imwrite(path, picture, photometric="miniswhite"),
        "orientation": lambda: tifffile.imwrite(path, picture, extratags=[(274, 3, 1, 6, True)]),
        "palette": lambda: tifffile.imwrite(path, picture, photometric="palette", colormap=palette),
        "rgb": lambda: tifffile.imwrite(path, rgb, photometric="rgb"),
        "16-bit": lambda: tifffile.imwrite(path, picture.astype(np.uint16) * 257 + 3),
    }
    write[variant]()
    return path


TIFF_VARIANTS = ["striped", "tiled", "deflate", "lzw", "miniswhite", "orientation", "palette", "rgb", "16-bit"]
# The variants the row reader decodes whole.
READ_WHOLE = {"miniswhite", "orientation", "palette"}


def damaged_tiff(path, picture):
    """A deflate TIFF with part of its first strip overwritten."""
    import tifffile

    tifffile.imwrite(path, picture, rowsperstrip=16, compression="zlib")
    data = bytearray(path.read_bytes())
    data[2000:2400] = b"\x55" * 400
    path.write_bytes(bytes(data))
    return path
