#!/usr/bin/env python3
"""The man page ravix-cli(1) has every section a reader looks for, every
subcommand with every option its --help names, and in ENVIRONMENT every
RAVIX_ variable the programs read; man renders it without a warning.

Usage: check_man_sections.py RAVIX_CLI SOURCE_DIR
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "FILTERS", "ENVIRONMENT", "EXIT STATUS",
            "FILES", "EXAMPLES", "SEE ALSO"]


def plain(roff):
    """The page's words without the font changes and escapes."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    return text.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\")


def read_variables(source):
    """RAVIX_ variables the shipped code reads by name (the test hooks are read through constants)."""
    found = set()
    for folder in ("core", "cli", "app", "python"):
        for d, dirs, files in os.walk(os.path.join(source, folder)):
            dirs[:] = [x for x in dirs if x != "tests"]
            for f in files:
                if f.endswith((".cpp", ".h", ".py")):
                    text = open(os.path.join(d, f), encoding="utf-8", errors="replace").read()
                    found |= set(re.findall(r'getenv\("(RAVIX_[A-Z0-9_]+)"\)', text))
                    found |= set(re.findall(r'environ(?:\.get\(|\[)"(RAVIX_[A-Z0-9_]+)"', text))
    return found


def main():
    cli, source = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        page_path = os.path.join(work, "ravix-cli.1.gz")
        subprocess.run([sys.executable, os.path.join(source, "dist", "linux", "cli_man_page.py"), cli, page_path],
                       check=True)
        roff = gzip.open(page_path).read().decode("utf-8")
        rendered = subprocess.run(["man", "--warnings", "-l", page_path], capture_output=True,
                                  env=dict(os.environ, MANWIDTH="100", MAN_KEEP_FORMATTING="0", LC_ALL="C.UTF-8"))
        if rendered.returncode != 0 or rendered.stderr.strip():
            failures.append(f"man -l: exit {rendered.returncode}: {rendered.stderr.decode()}")

    titles = re.findall(r'^\.SH "?([^"\n]+)"?$', roff, re.M)
    if titles != SECTIONS:
        failures.append(f"sections {titles}, expected {SECTIONS}")
    parts = dict(zip(titles, re.split(r"^\.SH .*$", roff, flags=re.M)[1:]))

    top = subprocess.run([cli, "--help"], capture_output=True, text=True, check=True).stdout
    commands = re.findall(r"^  (\w+)\s{2,}", top.split("Subcommands:")[1], re.M)
    if len(commands) < 8:
        failures.append(f"the help lists only {commands}")
    synopsis = plain(parts.get("SYNOPSIS", ""))
    for line in re.findall(r"^  (ravix-cli .*)$", top, re.M):
        if " ".join(line.split()) not in " ".join(synopsis.split()):
            failures.append(f"SYNOPSIS lacks: {line}")
    chapters = dict(zip(re.findall(r"^\.SS (\S+)$", parts.get("COMMANDS", ""), re.M),
                        re.split(r"^\.SS .*$", parts.get("COMMANDS", ""), flags=re.M)[1:]))
    for command in commands:
        if command not in chapters:
            failures.append(f"COMMANDS has no {command}")
            continue
        text = plain(chapters[command])
        helped = subprocess.run([cli, command, "--help"], capture_output=True, text=True, check=True).stdout
        for option in set(re.findall(r"^  (-[\w-]+|--[\w-]+|-\w,--[\w-]+|[A-Z][A-Z0-9]*)\b", helped, re.M)):
            if option in ("-h", "-h,--help"):
                continue
            if not re.search(r"^" + re.escape(option) + r"\b", text, re.M):
                failures.append(f"{command}: option {option} missing")
        first = helped.split("\n")[0].strip()
        if first not in text:
            failures.append(f"{command}: its description '{first}' missing")
    for option in ("--threads", "--version"):
        if option not in plain(parts.get("OPTIONS", "")):
            failures.append(f"OPTIONS lacks {option}")

    environment = plain(parts.get("ENVIRONMENT", ""))
    variables = read_variables(source)
    for name in sorted(variables | {"RAVIX_MEMORY", "RAVIX_THREADS", "RAVIX_CPU"}):
        if not re.search(r"^" + name + r"$", environment, re.M):
            failures.append(f"ENVIRONMENT lacks {name}")
    status = plain(parts.get("EXIT STATUS", ""))
    for code in ("0", "1", "2", "130"):
        if not re.search(r"^" + code + r"\b", status, re.M):
            failures.append(f"EXIT STATUS lacks {code}")
    if "ravix(1)" not in plain(parts.get("SEE ALSO", "")):
        failures.append("SEE ALSO does not name ravix(1)")

    print(f"{len(titles)} sections, {len(chapters)} commands, variables read: {sorted(variables)}")
    for f in failures:
        print(f"FAILED {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
