#!/usr/bin/env python3
"""Writes the man page ravix-cli(1) from the program's own texts.

SYNOPSIS, DESCRIPTION, OPTIONS and COMMANDS come from `ravix-cli --help` and
each subcommand's `--help`, FILTERS from `ravix-cli list --long`, the version
from `--version`; ENVIRONMENT, EXIT STATUS, FILES and EXAMPLES are written
here, and the test man_page_sections holds them to the code.

Usage: cli_man_page.py RAVIX_CLI OUTPUT.1.gz
"""
import gzip
import os
import re
import subprocess
import sys

NAME = "run the Ravix grey-level picture filters without a window"


def ask(cli, *args):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for name in [n for n in env if n.startswith("RAVIX_")]:
        del env[name]  # the defaults, whatever the builder's shell says
    return subprocess.run([cli, *args], check=True, capture_output=True, env=env).stdout.decode("utf-8")


def roff(text):
    """Plain text as roff: backslashes, dashes and line-leading dots made safe."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\n".join("\\&" + line if line[:1] in (".", "'") else line for line in text.split("\n"))


def sections(help_text):
    """{title: [(form, description)]} of a CLI11 help text, and its leading lines."""
    found, lead, current, entry = {}, [], None, None
    for line in help_text.rstrip("\n").split("\n"):
        if re.match(r"^[A-Z][A-Za-z ]*:$", line):
            current = line[:-1]
            found[current] = []
            entry = None
        elif current is None:
            lead.append(line)
        elif not line.strip():
            entry = None
        elif line.startswith(" " * 8) and entry is not None:
            entry[1] = (entry[1] + " " + line.strip()).strip()
        elif line.startswith("  "):
            # CLI11 starts the description at column 30, after a single
            # space where the option's own text fills the columns before.
            if len(line) > 30 and line[29] == " " and line[30] != " " and line[2:29].strip() == line[2:29].rstrip():
                entry = [line[2:30].strip(), line[30:].strip()]
            else:
                m = re.match(r"^  (\S.*?)(?:\s{2,}(\S.*))?$", line)
                entry = [m.group(1), m.group(2) or ""]
            found[current].append(entry)
    return lead, found


def option_entry(form, description):
    """.TP entry: the option's names in bold, its argument in italics, and
    what CLI11 adds to the option's form (type, range, required, exclusions) said in
    words after the description."""
    notes = []
    m = re.search(r"\s+Excludes:\s+(.*)$", form)
    if m:
        notes.append(f"Not with {m.group(1)}.")
        form = form[:m.start()]
    if form.endswith(" REQUIRED"):
        notes.append("Required.")
        form = form[: -len(" REQUIRED")]
    m = re.search(r":(?:U?INT) in \[(\d+) - (\d+)\]$", form)
    if m:
        notes.append(f"From {m.group(1)} to {m.group(2)}.")
        form = form[:m.start()]
    form = re.sub(r":\{[^}]*\}$", "", form)  # the choices are in the description
    form = re.sub(r" (TEXT|INT)( \.\.\.| x \d+)?$", lambda t: " ..." if t.group(2) == " ..." else "", form)
    words = form.split()
    names = [w for w in words if w.startswith("-")] or words[:1]
    args = [w for w in words if w not in names]
    out = ".TP\n\\fB" + roff(" ".join(names)) + "\\fR"
    if args:
        out += " \\fI" + roff(" ".join(args)) + "\\fR"
    text = " ".join([description.rstrip(".") + "."] + notes) if description else " ".join(notes)
    return out + "\n" + roff(text) + "\n"


def usage_lines(text):
    return [l.strip() for l in text.split("\n") if l.strip().startswith("ravix-cli ")]


def synopsis(line):
    """A usage line on a line of its own: command words bold, the rest as written."""
    words = line.split()
    parts = ["\\fB" + roff(w) + "\\fR" if i == 0 or re.fullmatch(r"[a-z]+", w) else roff(w)
             for i, w in enumerate(words)]
    return ".br\n" + " ".join(parts)


def page(cli):
    version = ask(cli, "--version").split()[-1]
    lead, top = sections(ask(cli, "--help"))
    summary = lead[0].split(":", 1)[1].strip() if ":" in lead[0] else lead[0]
    usages = usage_lines("\n".join(lead))
    out = [f'.TH RAVIX\\-CLI 1 "" "ravix\\-cli {roff(version)}" "User Commands"',
           ".SH NAME", f"ravix\\-cli \\- {roff(NAME)}",
           ".SH SYNOPSIS", "\\fBravix\\-cli\\fR [\\fB\\-\\-threads\\fR \\fIN\\fR] \\fICOMMAND\\fR ..."]
    out += [synopsis(u) for u in usages]
    out += [".SH DESCRIPTION",
            f"\\fBravix\\-cli\\fR: {roff(summary)}.",
            "It runs the workbench's filters on one picture (\\fBrun\\fR) or many (\\fBbatch\\fR), prints what "
            "the workbench shows (\\fBinfo\\fR, \\fBhistogram\\fR, \\fBprofile\\fR) and writes its views as "
            "pictures (\\fBrender\\fR). A filter \\fIF\\fR is named by its index or its list name (see FILTERS). "
            "Results are the same byte for byte on every processor, with any number of threads and whether a "
            "picture is held in memory or streamed in bands.",
            ".SH OPTIONS",
            "These come before the command.",]
    for form, desc in top.get("Options", []):
        out.append(option_entry(form, desc).rstrip("\n"))
    out.append(".SH COMMANDS")
    for name, desc in top.get("Subcommands", []):
        sub_lead, sub = sections(ask(cli, name, "--help"))
        out += [f".SS {roff(name)}", roff(sub_lead[0].strip()) + "."]
        for u in usage_lines("\n".join(l.replace("usage: ", "") for l in sub_lead)):
            out.append(synopsis(u))
        for title in ("Positionals", "Options"):
            for form, text in sub.get(title, []):
                if form.startswith("-h,--help"):
                    continue
                out.append(option_entry(form, text).rstrip("\n"))
    out += [".SH FILTERS",
            "The filters by index and list name, with their category in the workbench's tree.",
            "\\fBravix\\-cli describe\\fR \\fIF\\fR prints what one of them computes, reads and is used for."]
    for line in ask(cli, "list", "--long").rstrip("\n").split("\n"):
        index, listed, category, text = line.split("\t", 3)
        place = "" if category == "-" else f" ({roff(category)})"
        # The list names stay as the program spells them (Hex&Vex, Marr-Hildreth): only backslashes escaped.
        out.append(f".TP\n\\fB{index} {listed.replace(chr(92), chr(92) + 'e')}\\fR{place}\n\\&{text.replace(chr(92), chr(92) + 'e')}")
    out += [".SH ENVIRONMENT",
            ".TP\n\\fBRAVIX_MEMORY\\fR",
            "The memory budget of every command when \\fB\\-\\-memory\\fR is not given: bytes with an optional "
            "K, M, G or T (powers of 1024), e.g. 512M or 2GiB. A picture that would take more (three bytes a "
            "pixel) is streamed in bands where its kinds allow; \\fBrun\\fR and \\fBbatch\\fR stream a picture "
            "without a whole-picture filter or a region at any size. Default: a quarter of the machine's memory; a "
            "value that is not a size is warned about once.",
            ".TP\n\\fBRAVIX_THREADS\\fR",
            "Threads for a pass over a picture of 2^20 pixels or more, 0 for all cores (the default); "
            "\\fB\\-\\-threads\\fR wins. A value that is not a count is warned about, and all cores are used.",
            ".TP\n\\fBRAVIX_CPU\\fR",
            "\\fBbaseline\\fR, \\fBavx2\\fR or \\fBavx512\\fR: the copy of the filters to run instead of the widest "
            "the processor has. Every copy gives the same bytes.",
            ".SH EXIT STATUS",
            ".TP\n\\fB0\\fR\nSuccess.",
            ".TP\n\\fB1\\fR\nA runtime failure: a file that cannot be read or written, standard output included; "
            "for \\fBbatch\\fR, any picture that failed.",
            ".TP\n\\fB2\\fR\nA usage error: the message and the command's usage go to standard error.",
            ".TP\n\\fB130\\fR, \\fB143\\fR\n\\fBbatch\\fR stopped by SIGINT (Ctrl+C) or SIGTERM, after reporting "
            "how far it got.",
            ".SH FILES",
            ".TP\n\\fIGRAY2.PAL\\fR",
            "The palette \\fBrender\\fR reads from the working folder unless \\fB\\-\\-palette\\fR names another.",
            ".TP\n\\fI/usr/lib/ravix/ravix\\-formats.so\\fR",
            "The picture formats module (PNG, JPEG, TIFF, WebP, GIF), loaded from \\fI../lib/ravix/\\fR beside "
            "the program the first time such a picture is read or written.",
            ".TP\n\\fI/usr/share/ravix/GRAY2.PAL\\fR, \\fI/usr/share/ravix/samples/\\fR",
            "The palette and the sample pictures.",
            ".TP\n\\fI.ravix\\-PID\\-N.tmp\\fR",
            "An output being written, beside its target; renamed over it once complete, removed on failure and "
            "by signals, and by a later run when its process is gone.",
            ".SH EXAMPLES",
            ".PP\nBlur a picture three times and stretch its contrast:",
            ".nf\n.RS\nravix\\-cli run photo.png \\-o soft.png \\-\\-filter Blur \\-\\-times 3 \\-\\-filter Kontrast++\n.RE\n.fi",
            ".PP\nRun a script over a folder and its sub\\-folders, four pictures at a time, writing PNG:",
            ".nf\n.RS\nravix\\-cli batch pictures/ \\-o out/ \\-\\-script steps.OMS \\-j 4 \\-\\-recursive \\-\\-format png\n.RE\n.fi",
            ".PP\nFilter a picture larger than memory in bands, within 2 GiB:",
            ".nf\n.RS\nravix\\-cli run huge.tif \\-o huge\\-out.tif \\-\\-filter Gau\\(ssfilter \\-\\-memory 2G\n.RE\n.fi",
            ".PP\nPrint the size and levels of pictures, and a histogram as CSV:",
            ".nf\n.RS\nravix\\-cli info *.png\nravix\\-cli histogram \\-\\-csv photo.png > counts.csv\n.RE\n.fi",
            ".SH SEE ALSO",
            "\\fBravix\\fR(1), the workbench. The manual of the sources (\\fIdocs/\\fR, as HTML by "
            "\\fBcmake \\-\\-build build \\-\\-target docs\\fR) has a page for each topic, the formats and big "
            "pictures, Python and Dask among them."]
    return "\n".join(out) + "\n"


def main():
    cli, output = sys.argv[1:3]
    text = page(cli).encode("utf-8")
    partial = output + ".part"
    with open(partial, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", mtime=0, filename="") as f:
        f.write(text)
    os.replace(partial, output)


if __name__ == "__main__":
    main()
