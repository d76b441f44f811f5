#!/usr/bin/env python3
"""Server text reaches the screen through ui/ShownText only.

    check_shown_text.py SOURCE_DIR

In the window's code (app/, ui/), the decoding of a server's bytes for the
screen (DisplayUtf8, DisplayName) and the showing of a tip (QToolTip::showText)
happen in ui/ShownText.cpp alone: everything else gets a ShownText and picks the
form its sink takes. Prints each place that goes round it; fails when any does.
"""

import pathlib
import re
import sys

ONLY_HERE = "ui/ShownText.cpp"
CALLS = re.compile(r"\b(DisplayUtf8|DisplayName|QToolTip::showText)\s*\(")


def main():
    root = pathlib.Path(sys.argv[1])
    found = []
    for folder in ("app", "ui"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or path.relative_to(root).as_posix() == ONLY_HERE:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                if CALLS.search(line):
                    found.append("%s:%d: %s" % (path.relative_to(root), number, line.strip()))
    for place in found:
        print(place)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
