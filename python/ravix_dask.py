"""One picture across a Dask cluster: ravix.dask.apply, and ravix.dask.load
to read a picture file into one.

The picture is cut into chunks of whole rows. Passes that read only nearby
rows run on each chunk with the rows of context its neighbours lend it, the
picture's own top and bottom staying edges; passes that read statistics of
the whole picture gather them from every chunk first, then map each chunk's
levels. The computed bytes are those of ravix.run_script on the whole
picture, whatever the chunking.
"""
# Carried inside the extension and run as the submodule `ravix.dask`; the
# extension puts itself here as `_ravix` before this runs.
import numpy as _np

# Rows per chunk that load reads by default: chunks of about 16 MiB.
_CHUNK_BYTES = 1 << 24


def _run_passes(block, steps):
    """Local passes on a block with its context; the block's cut edges spoil
    no more rows than the context takes away again."""
    return _ravix.run_script(block, steps)


def _block_stats(block, step):
    """The block's share of a whole-picture pass's statistics, as one row."""
    return _ravix._level_stats(block, step)[None, :]


def _map_block(block, step, stats):
    return _ravix._map_levels(block, step, stats)


def _plan(steps, limit):
    """The steps in order as ("local", [steps], above, below) for runs of
    local passes, whose contexts add up, kept within `limit` rows a side;
    ("counts" | "range" | "whole", step) for whole-picture passes. Passes
    that run nothing are left out."""
    plan = []
    for step in steps:
        above, below, kind = _ravix._pass_shape(step)
        if kind == "none":
            continue
        if kind != "local":
            plan.append((kind, step))
            continue
        last = plan[-1] if plan else None
        if (last and last[0] == "local" and last[2] + above <= limit and last[3] + below <= limit):
            plan[-1] = ("local", last[1] + [step], last[2] + above, last[3] + below)
        else:
            plan.append(("local", [step], above, below))
    return plan


def _halves(rows):
    return [rows // 2, rows - rows // 2]


def _fitted_rows(chunks, least, most):
    """Row chunks every block can be run on: each of at least `least` rows
    (so a neighbour can lend the whole context, and the block with its
    context is a picture) and at most `most`, with most >= 2 least. The
    caller's seams are kept where they can be: chunks too high are split,
    chunks too low merged with the next."""
    if all(least <= c <= most for c in chunks) or (len(chunks) == 1 and chunks[0] <= most):
        return tuple(chunks)
    pieces = []
    for c in filter(None, chunks):
        parts = -(-c // most)
        pieces += [c // parts + (k < c % parts) for k in range(parts)]
    fitted, held = [], 0
    for c in pieces:
        held += c
        if held >= least:
            # Fewer than `least` held before plus at most `most`: two halves fit.
            fitted += _halves(held) if held > most else [held]
            held = 0
    if held:
        if not fitted:
            fitted = [held]  # the whole picture is lower than one chunk must be
        else:
            last = fitted.pop() + held
            fitted += _halves(last) if last > most else [last]
    return tuple(fitted)


def _size_problem(height, width):
    lo, hi = _ravix.MIN_SIDE, _ravix.MAX_SIDE
    if not (lo <= width <= hi) or height < lo:
        return (f"picture size {width} x {height} is not supported: the width must be {lo} to {hi} pixels "
                f"and the height at least {lo}")
    return None


def _read_rows(path, first, count):
    return _ravix.read_rows(path, first, count)


def load(path, rows=None):
    """Reads a PGM, TIFF or PNG picture file into a lazy Dask array.

    The levels are those `ravix-cli run` reads from the file. Each chunk is
    read by a task of its own with ravix.read_rows, which decodes only the
    strips or tiles that hold it; a variant read only whole (see
    ravix.picture_size) is decoded once, by one task, and cut into chunks
    from there. Only the header is read here, so what cannot be read is
    refused before any work. Dask is imported at the first call.

    Args:
        path: the file (str, bytes or os.PathLike); workers must see it
            under the same path.
        rows: rows per chunk, a whole number of at least 1; by default
            chunks of about 16 MiB.

    Returns:
        dask.array.Array: the picture, 2-D uint8, in full-width chunks of
        `rows` rows, for ravix.dask.apply.

    Raises:
        OSError: a file that cannot be read as a picture, or one read only
            whole that does not fit in memory, with the program's message
            naming it; a chunk that turns out damaged raises it when
            computed.
        ValueError: rows that are not a whole number of at least 1.

    Example:
        >>> import ravix, ravix.dask
        >>> ravix.save(ravix.load("GRADIENT.VGA"), "gradient.tif")
        >>> picture = ravix.dask.load("gradient.tif", rows=64)
        >>> picture.chunks
        ((64, 64, 64, 8), (320,))
        >>> bool((picture.compute() == ravix.load("gradient.tif")).all())
        True
    """
    import numbers
    import os

    import dask.array as da
    from dask.base import tokenize
    from dask.highlevelgraph import HighLevelGraph

    path = os.fspath(path)
    size = _ravix.picture_size(path)
    height, width = size.height, size.width
    if rows is None:
        rows = max(_ravix.MIN_SIDE, _CHUNK_BYTES // width)
    if isinstance(rows, bool) or not isinstance(rows, numbers.Integral) or rows < 1:
        raise ValueError(f"rows must be a whole number of at least 1, not {rows!r}")
    rows = int(rows)
    # Named by the file's identity and age, so a changed file is read anew.
    st = os.stat(path)
    token = tokenize(path, st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, rows, tuple(size))
    meta = _np.empty((0, 0), _np.uint8)
    step = rows if size.by_rows else height
    firsts = range(0, height, step)
    name = f"ravix-read-rows-{token}"
    graph = {(name, i, 0): (_read_rows, path, first, min(step, height - first)) for i, first in enumerate(firsts)}
    chunks = (tuple(min(step, height - first) for first in firsts), (width,))
    x = da.Array(HighLevelGraph.from_collections(name, graph, dependencies=()), name, chunks, meta=meta)
    return x if size.by_rows else x.rechunk((rows, width))


def apply(array, steps):
    """Runs a script over a 2-D uint8 Dask array, chunked in rows.

    Passes that read nearby rows run on each chunk with the rows of context
    its neighbours lend it; passes that read the whole picture (KesAlg,
    Threshold, Kontrast++) gather every chunk's statistics first. Dask is
    imported at the first call.

    Args:
        array: the picture, a 2-D uint8 dask.array.Array, or a numpy array,
            chunked as dask.array.from_array chunks it. Any height of at
            least MIN_SIDE; the width MIN_SIDE to MAX_SIDE.
        steps: the script as ravix.run_script takes it: the path of an
            .OMS file or a list of filters by index or list name.

    Returns:
        dask.array.Array: the lazy result, in full-width row chunks, whose
        computed bytes are ravix.run_script's on the whole picture, whatever
        the chunking.

    Raises:
        ValueError: an array that is not 2-D uint8, one whose chunk sizes are
            unknown (call compute_chunk_sizes() first), a size out of range, an
            unknown filter, or a script with KesAlg (which counts levels in
            32 bits) over more than 2**32 - 1 pixels; all before anything
            runs.
        OSError: a script file that cannot be read.

    Example:
        >>> import dask.array as da, ravix, ravix.dask
        >>> picture = ravix.load("TEXTURE.VGA")
        >>> lazy = ravix.dask.apply(da.from_array(picture, chunks=(50, 320)), ["Blur", "KesAlg"])
        >>> (lazy.compute() == ravix.run_script(picture, ["Blur", "KesAlg"])).all()
        True
    """
    import dask.array as da

    x = array if isinstance(array, da.Array) else da.from_array(_np.asarray(array))
    if x.ndim != 2:
        raise ValueError(f"a picture must be a 2-D array (height x width), not {x.ndim}-D")
    if x.dtype != _np.uint8:
        raise ValueError(f"a picture must hold uint8 levels, not {x.dtype}")
    if any(_np.isnan(c) for axis in x.chunks for c in axis):
        raise ValueError("the array's chunk sizes are unknown; call compute_chunk_sizes() first")
    height, width = (int(n) for n in x.shape)
    problem = _size_problem(height, width)
    if problem:
        raise ValueError(problem)
    steps = _ravix._script_steps(steps)

    x = x.rechunk({1: -1})
    # A block with its context is a picture: at most MAX_SIDE rows and
    # MAX_PIXELS pixels.
    cap = min(_ravix.MAX_SIDE, _ravix.MAX_PIXELS // width)
    typical = int(_np.median(x.chunks[0]))
    # Passes share one exchange of context while their contexts stay small
    # against a chunk: the rows computed twice at each seam stay a fraction.
    limit = min(max(32, typical // 4), cap // 8)
    plan = _plan(steps, limit)
    local = [p for p in plan if p[0] == "local"]
    if local:
        least = max([_ravix.MIN_SIDE] + [max(p[2], p[3]) for p in local])
        most = cap - max(p[2] + p[3] for p in local)
        x = x.rechunk({0: _fitted_rows(x.chunks[0], least, most)})

    meta = _np.empty((0, 0), _np.uint8)
    for part in plan:
        kind = part[0]
        if kind == "local":
            _, group, above, below = part
            if len(x.chunks[0]) == 1 or above + below == 0:
                x = x.map_blocks(_run_passes, steps=group, dtype=_np.uint8, meta=meta)
            else:
                x = da.map_overlap(_run_passes, x, depth={0: (above, below), 1: 0}, boundary="none",
                                   trim=True, allow_rechunk=False, dtype=_np.uint8, meta=meta, steps=group)
        elif kind in ("counts", "range"):
            step = part[1]
            if kind == "counts" and height * width > _ravix._MAX_COUNTED_PIXELS:
                name = _ravix.filters()[step].name
                raise ValueError(f"{name} counts levels in 32 bits: at most {_ravix._MAX_COUNTED_PIXELS} "
                                 f"pixels, not {height * width}")
            size = 256 if kind == "counts" else 2
            parts = x.map_blocks(_block_stats, step=step, chunks=((1,) * len(x.chunks[0]), (size,)),
                                 dtype=_np.int64, meta=_np.empty((0, 0), _np.int64))
            if kind == "counts":
                stats = parts.sum(axis=0)
            else:
                stats = da.stack([parts[:, 0].min(), parts[:, 1].max()])
            x = x.map_blocks(_map_block, step=step, stats=stats, dtype=_np.uint8, meta=meta)
        else:
            raise ValueError(f"{_ravix.filters()[part[1]].name} reads the whole picture without a level map: "
                             "it cannot run in chunks")
    return x
