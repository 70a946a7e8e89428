"""Table and chart of ours against OpenCV from compare.sh's JSON results.

compare_chart.py PORTABLE.json NATIVE.json CHART.png
Pairs "Ravix/<key>" with "OpenCV/<key>" by their median real time.
"""
import json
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


def main():
    portable, native, chart = sys.argv[1:4]
    tables = {"portable": pairs(medians(portable)), "native": pairs(medians(native))}
    for build, rows in tables.items():
        print(f"\n{build} build (median real time, us)")
        print(f"{'pair':<28} {'ours':>12} {'OpenCV':>12} {'ratio':>7}")
        for key, ours, other, ratio in rows:
            print(f"{key:<28} {ours:12.1f} {other:12.1f} {ratio:7.2f}")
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
