#!/usr/bin/env python3
"""The table of keys in docs/workbench.md, made from `ravix --keys`.

`ravix --keys` prints the action table (app/actions.cpp): keys, menu and
command, columns two blanks apart. This writes them as a Markdown table
between the page's two marker lines; with --check it writes nothing and
exits 1 with a diff when the page's table is not the program's.

Usage: tools/keys_table.py [--check] RAVIX PAGE.md
"""
import difflib
import os
import re
import subprocess
import sys

BEGIN = "<!-- keys table: made by tools/keys_table.py from ravix --keys (cmake --build build --target keys_table) -->"
END = "<!-- end of the keys table -->"
LINE = re.compile(r"^(.*\S)  +(\S+)  +(.+)$")


def cell(text):
    # Backslash first: the escapes added after it stay single.
    for c in "\\|*_`[":
        text = text.replace(c, "\\" + c)
    return text


def table(listing):
    rows = ["| keys | menu | command |", "|---|---|---|"]
    for line in listing.splitlines():
        m = LINE.match(line)
        if not m:
            raise SystemExit(f"ravix --keys: a line that is not keys, menu and command: {line!r}")
        keys, menu, command = m.groups()
        # The keys of no menu (the title icon's menu's own) say so.
        rows.append(f"| {cell(keys)} | {'(none)' if menu == 'Window' else menu} | {cell(command)} |")
    return "\n".join(rows) + "\n"


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    if len(args) != 2:
        raise SystemExit(__doc__)
    program, page = args
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    r = subprocess.run([program, "--keys"], env=env, capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise SystemExit(f"{program} --keys: exit {r.returncode}\n{r.stderr}")
    text = open(page, encoding="utf-8").read()
    begin, end = text.find(BEGIN), text.find(END)
    if begin < 0 or end < begin:
        raise SystemExit(f"{page}: no lines\n{BEGIN}\n{END}")
    start = begin + len(BEGIN) + 1
    old, new = text[start:end], table(r.stdout)
    if check:
        if old == new:
            return 0
        sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True),
                                                   f"{page} (the page)", f"{program} --keys"))
        print("The page's keys differ from the program's: cmake --build build --target keys_table")
        return 1
    if old != new:
        with open(page, "w", encoding="utf-8") as f:
            f.write(text[:start] + new + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
