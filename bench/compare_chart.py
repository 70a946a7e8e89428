"""Table and chart of ours against OpenCV from compare.sh's JSON results.

compare_chart.py OUT
Reads compare.sh's results in OUT (portable.json, native.json and their
-threads.json) and writes the chart OUT/ratios.png. Pairs "Ravix/<key>"
with "OpenCV/<key>" by their median real time.
"""
import json
import os
import sys


def medians(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    result = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        result[name] = b["real_time"] * unit[b["time_unit"]]
    return result


def pairs(times):
    rows = []
    for name, ours in sorted(times.items()):
        if not name.startswith("Ravix/"):
            continue
        key = name[len("Ravix/"):]
        other = times.get("OpenCV/" + key)
        if other:
            rows.append((key, ours, other, ours / other))
    return rows


SIMPLE = ("Blur", "Lighten", "Darken", "Erosion", "Dilation")


def against_memcpy(times):
    """The simplest passes, one thread, as multiples of a memcpy of the picture."""
    rows = []
    for size in ("", "@4096"):
        copy = times.get("Memcpy/picture" + size)
        for name in SIMPLE:
            ours = times.get(f"Ravix/{name}{size} t1")
            if copy and ours:
                rows.append((f"{name}{size}", ours, copy, ours / copy))
    return rows


def speedups(times):
    """Passes at 4096 x 4096 that take over 5 ms on one thread: one thread / all."""
    rows = []
    for name, one in sorted(times.items()):
        if not (name.startswith("Ravix/") and name.endswith("@4096 t1")) or one <= 5000:
            continue
        for other, t in times.items():
            if other.startswith(name[:-2] + "t") and other != name:
                rows.append((name[len("Ravix/"):-len(" t1")], one, t, one / t))
    return rows


def main():
    out = sys.argv[1]
    chart = os.path.join(out, "ratios.png")
    results = {}
    for build in ("portable", "native"):
        results[build] = medians(os.path.join(out, build + ".json"))
        threads = os.path.join(out, build + "-threads.json")
        if os.path.exists(threads):
            results[build].update(medians(threads))
    tables = {build: pairs(times) for build, times in results.items()}
    for build, times in results.items():
        print(f"\n{build} build (median real time, us)")
        print(f"{'pair':<28} {'ours':>12} {'OpenCV':>12} {'ratio':>7}")
        for key, ours, other, ratio in tables[build]:
            print(f"{key:<28} {ours:12.1f} {other:12.1f} {ratio:7.2f}")
        print(f"\n{build} build, one thread, against a memcpy of the picture (us)")
        print(f"{'pass':<28} {'pass':>12} {'memcpy':>12} {'ratio':>7}")
        for key, ours, copy, ratio in against_memcpy(times):
            print(f"{key:<28} {ours:12.1f} {copy:12.1f} {ratio:7.2f}")
        print(f"\n{build} build, 4096 x 4096 passes over 5 ms: one thread against all (us)")
        print(f"{'pass':<28} {'one':>12} {'all':>12} {'speedup':>7}")
        for key, one, every, ratio in speedups(times):
            print(f"{key:<28} {one:12.1f} {every:12.1f} {ratio:7.2f}")
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("python3-matplotlib is missing: no chart", file=sys.stderr)
        return
    keys = [k for k, *_ in tables["portable"]]
    fig, ax = plt.subplots(figsize=(12, 0.32 * len(keys) + 1.5))
    height = 0.4
    for i, (build, rows) in enumerate(tables.items()):
        ratio = dict((k, r) for k, _, _, r in rows)
        ax.barh([y + i * height for y in range(len(keys))], [ratio.get(k, 0) for k in keys], height,
                label=build)
    ax.axvline(1.0, color="black", linewidth=0.8)
    ax.set_yticks([y + height / 2 for y in range(len(keys))])
    ax.set_yticklabels(keys)
    ax.invert_yaxis()
    ax.set_xlabel("time ours / time OpenCV (lower is better)")
    ax.legend()
    fig.tight_layout()
    fig.savefig(chart, dpi=110)
    print(f"\nchart: {chart}")


main()
