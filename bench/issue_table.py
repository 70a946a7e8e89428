"""The table of the passes still behind OpenCV, from ravix_bench's JSON.

issue_table.py RESULT.json [RESULT.json ...]
Pairs "Ravix/<pass><size> t<n>" with "OpenCV/<pass><size> t<n>" by their
median real time and prints ours / OpenCV (below 1 is faster) for 320 x 200
on one thread, 4096 and 16384 on one thread and on all.
"""
import json
import sys

ROWS = [("Erosion", "Erosion"), ("Dilation", "Dilation"),
        ("display words", "LUT render"), ("Lighten", "Lighten"), ("Darken", "Darken"),
        ("Histogram counts", "Histogram counts")]


def medians(paths):
    unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    result = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            result[b.get("run_name", b["name"])] = b["real_time"] * unit[b["time_unit"]]
    return result


def pair(times, key, size, t):
    """Ours and OpenCV's median for one cell, or None."""
    name = f"{key}{size} t{t}"
    ours, other = times.get("Ravix/" + name), times.get("OpenCV/" + name)
    if size == "" and not ours and key == "LUT render":  # the workbench's own conversion
        ours, other = times.get("Ravix/LUT render"), times.get("OpenCV/LUT render")
    return (ours, other) if ours and other else None


def main():
    times = medians(sys.argv[1:])
    threads = sorted({int(n.rsplit(" t", 1)[1]) for n in times if " t" in n and n.rsplit(" t", 1)[1].isdigit()})
    all_ = threads[-1] if threads else 1
    cols = [("320x200", "", 1), ("4096² t1", "@4096", 1), ("16384² t1", "@16384", 1),
            (f"4096² t{all_}", "@4096", all_), (f"16384² t{all_}", "@16384", all_)]
    print(f"{'pass (ours / OpenCV)':<22}" + "".join(f"{c[0]:>13}" for c in cols))
    for label, key in ROWS:
        cells = []
        for _, size, t in cols:
            p = pair(times, key, size, t)
            cells.append(f"{p[0] / p[1]:13.2f}" if p else f"{'-':>13}")
        print(f"{label:<22}" + "".join(cells))
    print()
    print(f"{'pass (ms, ours/OpenCV)':<22}" + "".join(f"{c[0]:>15}" for c in cols))
    for label, key in ROWS:
        cells = []
        for _, size, t in cols:
            p = pair(times, key, size, t)
            cells.append(f"{f'{p[0] / 1000:.3f}/{p[1] / 1000:.3f}' if p else '-':>15}")
        print(f"{label:<22}" + "".join(cells))


main()
