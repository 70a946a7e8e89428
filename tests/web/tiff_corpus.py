"""TIFF pictures of the kinds docs/formats.md describes, made here: by
tifffile (Debian's python3-tifffile), by vips (libvips-tools) for the
compressions tifffile cannot write without imagecodecs (LZW, PackBits, JPEG,
CCITT, fewer than 8 bits), and by ravix-cli itself.

    tiff_corpus(folder, ravix_cli, source_pgm) -> [(name, path, expect)]

`refused`: ravix-cli refuses the file (the page must refuse it in the same
words); else the page must give its levels. Run with Debian's Python, which
has tifffile and numpy."""
import os
import shutil
import subprocess

import numpy
import tifffile

W, H = 97, 61  # odd sizes: partial strips and tiles


def _pictures():
    y, x = numpy.mgrid[0:H, 0:W]
    grey = ((x * 5 + y * 3 + (x * y) % 7) & 255).astype(numpy.uint8)
    rgb = numpy.stack([(x * 3 + y * 7) & 255, (x ^ y) & 255, (y * 5 + (x >> 2)) & 255], axis=-1).astype(numpy.uint8)
    wide = (x * 677 + y * 1031 + (x * y * 13) % 4099).astype(numpy.uint16)
    return grey, rgb, wide


def tiff_corpus(folder, cli, source_pgm):
    grey, rgb, wide = _pictures()
    rgb16 = (rgb.astype(numpy.uint16) * 257) ^ numpy.uint16(0x5A)
    alpha = numpy.full((H, W, 1), 77, numpy.uint8)
    out = []

    def tf(name, data, refused=False, **options):
        path = os.path.join(folder, name)
        tifffile.imwrite(path, data, **options)
        out.append((name, path, refused))

    tf("grey8.tif", grey, rowsperstrip=16)
    tf("grey8-deflate-predictor.tif", grey, compression="zlib", predictor=True, rowsperstrip=8)
    tf("miniswhite8.tif", grey, photometric="miniswhite")
    tf("grey16-bigendian-deflate.tif", wide, compression="zlib", byteorder=">")
    tf("grey16-predictor.tif", wide, compression="zlib", predictor=True)
    tf("miniswhite16.tif", wide, photometric="miniswhite")
    tf("grey32.tif", wide.astype(numpy.uint32) * 65537)
    tf("rgb8-tiles-predictor.tif", rgb, photometric="rgb", tile=(32, 32), compression="zlib", predictor=True)
    tf("rgb16-planar.tif", rgb16.transpose(2, 0, 1), photometric="rgb", planarconfig="separate")
    tf("rgb16-bigendian.tif", rgb16, photometric="rgb", byteorder=">")
    tf("rgba8.tif", numpy.concatenate([rgb, alpha], axis=-1), photometric="rgb", extrasamples=[2])
    tf("rgba8-associated.tif", numpy.concatenate([rgb, alpha], axis=-1), photometric="rgb", extrasamples=[1])
    tf("grey-alpha8.tif", numpy.stack([grey, alpha[..., 0]], axis=-1), photometric="minisblack", extrasamples=[2])
    cmyk = numpy.stack([rgb[..., 0], rgb[..., 1], rgb[..., 2], grey // 3], axis=-1)
    tf("cmyk8.tif", cmyk, photometric="separated")
    tf("cmyk16.tif", cmyk.astype(numpy.uint16) * 251, photometric="separated")
    levels = numpy.arange(256)
    tf("palette8-map16.tif", grey, photometric="palette",
       colormap=numpy.stack([levels * 257, (255 - levels) * 250 + 5, (levels * 91 % 256) * 255 + 128]).astype(numpy.uint16))
    tf("palette8-map8.tif", grey, photometric="palette",
       colormap=numpy.stack([levels, 255 - levels, levels * 91 % 256]).astype(numpy.uint16))
    for o in (3, 6, 8):
        tf("orientation%d.tif" % o, grey, extratags=[(274, "H", 1, o, True)])
    tf("bilevel.tif", grey > 120)
    tf("lab.tif", rgb, photometric="cielab", refused=True)
    tf("float32.tif", grey.astype(numpy.float32), refused=True)
    tf("signed16.tif", wide.astype(numpy.int16), refused=True)

    vips = shutil.which("vips")
    if vips:
        tifffile.imwrite(os.path.join(folder, "rgb-source.tif"), rgb, photometric="rgb")
        tifffile.imwrite(os.path.join(folder, "grey-source.tif"), grey)
        y, x = numpy.mgrid[0:900, 0:1300]
        tifffile.imwrite(os.path.join(folder, "large-rgb-source.tif"), numpy.stack(
            [(x * 3 + y) & 255, (x ^ y) & 255, (y * 5 + (x >> 3)) & 255], axis=-1).astype(numpy.uint8), photometric="rgb")
        # vips writes JPEG at quality 90 and above as RGB, below it as YCbCr
        # with the chroma at half resolution.
        for name, source, options in [
            ("grey8-lzw.tif", "grey", ["--compression", "lzw"]),
            ("rgb8-lzw-predictor.tif", "rgb", ["--compression", "lzw", "--predictor", "horizontal"]),
            ("grey8-packbits.tif", "grey", ["--compression", "packbits", "--tile", "--tile-width", "48", "--tile-height", "32"]),
            ("grey4.tif", "grey", ["--bitdepth", "4"]),
            ("grey2.tif", "grey", ["--bitdepth", "2"]),
            ("grey1-ccitt.tif", "grey", ["--bitdepth", "1", "--compression", "ccittfax4"]),
            ("grey8-jpeg.tif", "grey", ["--compression", "jpeg", "--Q", "90"]),
            ("rgb8-jpeg.tif", "rgb", ["--compression", "jpeg", "--Q", "90"]),
            ("large-grey-jpeg.tif", None, ["--compression", "jpeg", "--Q", "90"]),
            ("rgb8-jpeg-ycbcr.tif", "rgb", ["--compression", "jpeg", "--Q", "75"]),
            ("large-rgb-jpeg-ycbcr-tiles.tif", "large-rgb", ["--compression", "jpeg", "--Q", "75", "--tile",
                                                             "--tile-width", "256", "--tile-height", "256"]),
        ]:
            path = os.path.join(folder, name)
            source = os.path.join(folder, source + "-source.tif") if source else source_pgm
            subprocess.run([vips, "tiffsave", source, path] + options, check=True)
            out.append((name, path, False))
    else:
        print("SKIP part: no vips (libvips-tools): no LZW, PackBits, JPEG, CCITT or 1- to 4-bit TIFFs")
    made = os.path.join(folder, "ravix-cli.tif")
    subprocess.run([cli, "run", source_pgm, "-o", made], check=True)
    out.append(("ravix-cli.tif", made, False))
    return out
