#!/usr/bin/env python3
"""Runs every example of the manual in docs/ against the built programs.

Fenced blocks are examples by their language:
  ```sh       shell commands, run with `sh -e`
  ```console  `$ command` lines, each followed by the output it must print
  ```python   a Python program, run with this script's interpreter
Other languages (text, ini, ...) are not run. A block right after a line
`<!-- not run: REASON -->` is skipped and reported with its reason, so the
examples that cannot run here (a cluster of several machines) stay visible.

The blocks of one page run in order in one scratch copy of samples/ (with
examples/ beside them), so a later block may use what an earlier one wrote.

Usage: check_docs_examples.py SOURCE_DIR BUILD_DIR [PAGE.md ...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```([\w+-]*)\s*$")
SKIP = re.compile(r"^<!--\s*not run:\s*(.+?)\s*-->\s*$")
RUN = {"sh", "console", "python"}


def blocks(path):
    """(line, language, text, skip reason or None) for every fenced block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, lang = i + 1, m.group(1)
        end = start
        while end < len(lines) and lines[end].rstrip() != "```":
            end += 1
        if end == len(lines):
            raise SystemExit(f"{path}:{start}: a fenced block that never ends")
        before = lines[i - 1] if i > 0 else ""
        skip = SKIP.match(before)
        found.append((start, lang, "\n".join(lines[start:end]) + "\n", skip.group(1) if skip else None))
        i = end + 1
    return found


def console_steps(text):
    """[(command, expected output)] of a console block."""
    steps = []
    for line in text.rstrip("\n").split("\n"):
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif not steps:
            raise ValueError(f"output before any command: {line!r}")
        else:
            steps[-1][1].append(line)
    return [(cmd, "".join(l + "\n" for l in out)) for cmd, out in steps]


def run(cmd, cwd, env, timeout=300):
    return subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, timeout=timeout)


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    pages = sys.argv[3:] or sorted(os.path.join(source, "docs", p)
                                   for p in os.listdir(os.path.join(source, "docs")) if p.endswith(".md"))
    env = dict(os.environ)
    for name in [n for n in env if n.startswith("RAVIX_")]:
        del env[name]  # the examples show the defaults
    env["PATH"] = os.pathsep.join([os.path.join(build, "cli"), os.path.dirname(sys.executable), "/usr/bin", "/bin"])
    env["PYTHONPATH"] = os.path.join(build, "python")
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    env["LC_ALL"] = "C.UTF-8"
    failures, ran, skipped = [], 0, []
    for page in pages:
        name = os.path.relpath(page, source)
        with tempfile.TemporaryDirectory(prefix="ravix-docs-") as work:
            shutil.copytree(os.path.join(source, "samples"), work, dirs_exist_ok=True)
            os.symlink(os.path.join(source, "examples"), os.path.join(work, "examples"))
            for line, lang, text, skip in blocks(page):
                if lang not in RUN:
                    continue
                where = f"{name}:{line}"
                if skip:
                    skipped.append(f"{where} ({lang}): {skip}")
                    continue
                ran += 1
                if lang == "sh":
                    r = run(["sh", "-e", "-c", text], work, env)
                    if r.returncode != 0:
                        failures.append(f"{where}: exit {r.returncode}\n{text}{r.stdout.decode()}{r.stderr.decode()}")
                elif lang == "python":
                    r = run([sys.executable, "-c", text], work, env)
                    if r.returncode != 0:
                        failures.append(f"{where}: exit {r.returncode}\n{text}{r.stderr.decode()}")
                else:
                    for cmd, expected in console_steps(text):
                        r = run(["sh", "-e", "-c", cmd], work, env)
                        got = r.stdout.decode("utf-8", "replace")
                        if r.returncode != 0 or got != expected:
                            failures.append(f"{where}: $ {cmd}\nexit {r.returncode}\nexpected:\n{expected}"
                                            f"got:\n{got}{r.stderr.decode()}")
    print(f"{ran} examples run")
    for s in skipped:
        print(f"SKIPPED {s}")
    for f in failures:
        print(f"FAILED {f}")
    if ran == 0:
        print("no examples found")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
