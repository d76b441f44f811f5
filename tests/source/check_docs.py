#!/usr/bin/env python3
"""The documents keep up with the programs.

Every command and option that `vistral-query --help` names, and every key of
the line `--stats` prints, is told of in README.md's vistral-query section and
in vistral-query's manual; every key the settings table reads is named in the
FILES section of vistral's manual.

usage: check_docs.py VISTRAL_QUERY SOURCE_DIR
"""

import json
import re
import subprocess
import sys
from pathlib import Path


def readme_section(readme: str, heading: str) -> str:
    """The text under `## heading`, up to the next heading of that level."""
    match = re.search(rf"^## {re.escape(heading)}\n(.*?)(?=^## |\Z)", readme, re.M | re.S)
    if not match:
        raise SystemExit(f"README.md has no '## {heading}' section")
    return match.group(1)


def roff_text(page: str) -> str:
    """A manual's source as its reader sees the words: escapes undone."""
    text = page.replace("\\-", "-").replace("\\(dq", '"')
    return re.sub(r"\\f[BIRP]", "", text)


def roff_section(page: str, name: str) -> str:
    match = re.search(rf"^\.SH {re.escape(name)}\n(.*?)(?=^\.SH |\Z)", page, re.M | re.S)
    if not match:
        raise SystemExit(f"the manual has no {name} section")
    return match.group(1)


def bold_words(roff: str) -> set:
    """The words a roff text sets in bold: .B, the bold halves of .BR and
    .RB, and \\fB...\\fR."""
    words = set()
    for line in roff.splitlines():
        macro, _, rest = line.partition(" ")
        args = re.findall(r'"([^"]*)"|(\S+)', rest)
        args = [quoted or plain for quoted, plain in args]
        if macro == ".B":
            words.update(args)
        elif macro == ".BR":
            words.update(args[0::2])
        elif macro == ".RB":
            words.update(args[1::2])
    words.update(re.findall(r"\\fB(.*?)\\f[RP]", roff))
    return words


def help_commands_and_options(help_text: str):
    commands = set(re.findall(r"^(?:usage:)?\s*vistral-query ([a-z][\w-]*)", help_text, re.M))
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-z])(?![\w-])", help_text))
    return commands, options


def stats_keys(vistral_query: str) -> list:
    # One pass over one loopback address where nothing listens: the stats line
    # comes all the same.
    run = subprocess.run(
        [vistral_query, "scan", "--sweep", "127.0.0-0.1-1", "--wait", "0", "--stats"],
        capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise SystemExit(f"scan --stats exited {run.returncode}: {run.stderr}")
    lines = [l for l in run.stderr.splitlines() if l.startswith("{")]
    if len(lines) != 1:
        raise SystemExit(f"scan --stats printed no one stats line: {run.stderr!r}")
    return list(json.loads(lines[0]))


def settings_keys(source: Path) -> set:
    table = (source / "app" / "Settings.cpp").read_text()
    keys = set(re.findall(r'\b(?:Text|Flag|Integer|RangeText|DetailsWidth)<[^>]*>\("(\w+)"', table))
    columns = (source / "ui" / "GridColumns.h").read_text()
    keys.update(re.findall(r'VisibleColumn\{GridColumn::\w+, \d+, "(\w+)"', columns))
    return keys


def mentions_option(text: str, option: str) -> bool:
    return re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", text) is not None


def main() -> int:
    vistral_query, source = sys.argv[1], Path(sys.argv[2])
    run = subprocess.run([vistral_query, "--help"], capture_output=True, text=True, timeout=60)
    commands, options = help_commands_and_options(run.stdout)
    if run.returncode != 0 or not commands or not options:
        raise SystemExit(f"--help gave nothing to check: {run.returncode} {run.stdout!r}")
    keys = stats_keys(vistral_query)
    settings = settings_keys(source)
    if len(settings) < 40:
        raise SystemExit(f"the settings table read as only {sorted(settings)}")

    docs = {
        "README.md (vistral-query)": readme_section((source / "README.md").read_text(),
                                                    "vistral-query"),
        "vistral-query.1": roff_text((source / "data" / "vistral-query.1.in").read_text()),
    }
    missing = []
    for name, text in docs.items():
        missing += [f"{name}: command {c}" for c in sorted(commands)
                    if f"vistral-query {c}" not in text]
        missing += [f"{name}: option {o}" for o in sorted(options)
                    if not mentions_option(text, o)]
        missing += [f"{name}: --stats key {k}" for k in keys if f'"{k}":' not in text]

    files = bold_words(roff_section((source / "data" / "vistral.1.in").read_text(), "FILES"))
    missing += [f"vistral.1 FILES: settings key {k}" for k in sorted(settings - files)]

    for line in missing:
        print("missing:", line)
    print(f"checked {len(commands)} commands, {len(options)} options, {len(keys)} stats keys "
          f"and {len(settings)} settings keys; {len(missing)} missing")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
