"""ravix-cli and its WebAssembly build (build-web/ravix-wasm.mjs) on the same
commands: the same output bytes, messages and exit status.

    compare_shim.py RAVIX_CLI SHIM SAMPLES_DIR [--threads]

Pictures of several sizes are made here; the samples are the shipped ones.
PNG files too are compared byte for byte: the WebAssembly build runs the
desktop's PNG encoder, its deflate by pako."""
import concurrent.futures
import os
import random
import struct
import subprocess
import sys
import tempfile

cli, shim, samples = sys.argv[1:4]
threads = "--threads" in sys.argv[4:]
env = dict(os.environ, RAVIX_WASM_THREADS="1" if threads else "0")
if not os.path.exists(shim):
    print("SKIP: the WebAssembly build was left out (see the test web_build)")
    sys.exit(77)
FILTERS = 39


def pgm(path, w, h, seed):
    rnd = random.Random(seed)
    # Smooth shapes, noise and flat runs, so that every filter has edges,
    # ties and saturations to meet.
    data = bytearray()
    for y in range(h):
        for x in range(w):
            v = (x * 255 // max(w - 1, 1) + y * 3) & 255
            if (x // 7 + y // 5) % 3 == 0:
                v = rnd.randrange(256)
            elif (x * x + y * y) % 97 < 20:
                v = 255 - v
            data.append(v)
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h) + bytes(data))


def run(cmd, program):
    argv = [program] + cmd if program == cli else ["node", shim] + cmd
    p = subprocess.run(argv, capture_output=True, env=env, timeout=600)
    err = p.stderr.decode(errors="replace").replace("ravix-wasm.mjs", "ravix-cli")
    return p.returncode, p.stdout, err


def main():
    tmp = tempfile.mkdtemp(prefix="ravix-shim-")
    pictures = []
    for i, (w, h) in enumerate([(320, 200), (37, 23), (641, 401), (1200, 1000)]):
        path = os.path.join(tmp, "p%d_%dx%d.pgm" % (i, w, h))
        pgm(path, w, h, i)
        pictures.append(path)
    # PNG's bands of 1 MiB: three of wide rows; two of narrow rows, whose
    # dictionaries reach back over hundreds of rows.
    banded = []
    for i, (w, h) in enumerate([(2000, 1200), (40, 30000)]):
        path = os.path.join(tmp, "b%d_%dx%d.pgm" % (i, w, h))
        pgm(path, w, h, 10 + i)
        banded.append(path)
    classic = sorted(os.path.join(samples, n) for n in os.listdir(samples) if n.upper().endswith(".VGA"))
    script = os.path.join(tmp, "steps.oms")
    steps = [0, 7, 12, 38, 21, 5, 30]
    with open(script, "wb") as f:
        f.write(struct.pack("<%dH" % (len(steps) + 1), len(steps), *steps))

    cases = []  # (name, args for both, outputs to compare by bytes)
    for f in range(FILTERS):
        for times in (1, 3):
            src = pictures[(f + times) % len(pictures)]
            out = "out.png" if times == 3 else "out.pgm"
            cases.append(("run %s filter %d x%d" % (os.path.basename(src), f, times),
                          ["run", src, "-o", "{o}/" + out, "--filter", str(f), "--times", str(times)], [out]))
    for i, src in enumerate(pictures + classic):
        out = "out.png" if i % 2 else "out.pgm"
        cases.append(("script on %s to %s" % (os.path.basename(src), out),
                      ["run", src, "-o", "{o}/" + out, "--script", script, "--filter", "Blur", "--times", "2"], [out]))
    for src in banded:
        cases.append(("banded PNG of " + os.path.basename(src), ["run", src, "-o", "{o}/out.png", "--filter", "Blur"],
                      ["out.png"]))
    for src in classic:
        base = os.path.basename(src)
        cases.append(("render " + base, ["render", src, "--palette", os.path.join(samples, "GRAY2.PAL"),
                                         "--display", "{o}/d.raw", "--graph", "{o}/g.png"], ["d.raw", "g.png"]))
        cases.append(("render line " + base, ["render", src, "--palette", os.path.join(samples, "GRAY2.PAL"),
                                              "--display", "{o}/d.png", "--graph", "{o}/g.raw",
                                              "--line", "10", "20", "300", "170"], ["g.raw", "d.png"]))
        cases.append(("run to VGA " + base, ["run", src, "-o", "{o}/out.vga", "--filter", "9"], ["out.vga"]))
    # Refusals: the same words and status.
    cases += [
        ("missing input", ["run", os.path.join(tmp, "none.pgm"), "-o", "{o}/x.pgm", "--filter", "0"], []),
        ("unknown filter", ["run", pictures[0], "-o", "{o}/x.pgm", "--filter", "Nothing"], []),
        ("times out of range", ["run", pictures[0], "-o", "{o}/x.pgm", "--filter", "0", "--times", "0"], []),
        ("no output", ["run", pictures[0]], []),
        ("line on a large picture", ["render", pictures[2], "--palette", os.path.join(samples, "GRAY2.PAL"),
                                     "--display", "{o}/d.raw", "--graph", "{o}/g.raw", "--line", "1", "2", "3", "4"], []),
    ]

    def one(index_case):
        index, (name, args, exact) = index_case
        results = []
        for program in (cli, shim):
            out = os.path.join(tmp, "c%d_%s" % (index, "n" if program == cli else "w"))
            os.makedirs(out)
            status, stdout, stderr = run([a.replace("{o}", out) for a in args], program)
            results.append((out, status, stdout, stderr.replace(out, "{o}")))
        (on, sn, outn, errn), (ow, sw, outw, errw) = results
        problems = []
        if (sn, outn, errn) != (sw, outw, errw):
            problems.append("status/messages: ravix-cli %d %r %r, wasm %d %r %r" % (sn, outn, errn, sw, outw, errw))
        for name_ in exact:
            a, b = (open(os.path.join(d, name_), "rb").read() if os.path.exists(os.path.join(d, name_)) else None
                    for d in (on, ow))
            if a is None or a != b:
                problems.append("%s differs" % name_)
        return name, problems

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        for name, problems in pool.map(one, enumerate(cases)):
            if problems:
                failed += 1
                print("FAIL %s: %s" % (name, "; ".join(problems)))
    print("%d cases, %d differ%s" % (len(cases), failed, " (threads)" if threads else ""))
    return 1 if failed else 0


sys.exit(main())
