#!/usr/bin/env python3
"""Installs the build into a temporary prefix with `cmake --install` and checks
what lands there (installed_tree.py: the files, icons, man pages, documents,
metadata, the desktop entry, vistral-query --version), and that the desktop
entry's command starts the program in the user's data folder.

usage: check_install.py CMAKE BUILD_DIR VERSION"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from installed_tree import Checks, check_tree

check = Checks()


def desktop_entry(path):
    """The [Desktop Entry] keys, with the file's string escapes undone."""
    entry = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if "=" in line and not line.startswith(("#", "[")):
            key, value = line.split("=", 1)
            out, i = [], 0
            while i < len(value):
                if value[i] == "\\" and i + 1 < len(value):
                    out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(value[i + 1], value[i + 1]))
                    i += 2
                else:
                    out.append(value[i])
                    i += 1
            entry[key] = "".join(out)
    return entry


def exec_arguments(command):
    """An Exec value split as a desktop launcher does: double quotes group, a
    backslash inside them takes the next character as it is, %% is a %, and
    field codes (%f, %u, ...) expand to nothing here."""
    args, current, quoted, started, i = [], [], False, False, 0
    while i < len(command):
        c = command[i]
        if quoted and c == "\\" and i + 1 < len(command):
            current.append(command[i + 1])
            i += 1
        elif c == "%" and i + 1 < len(command):
            if command[i + 1] == "%":
                current.append("%")
                started = True
            i += 1
        elif c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                args.append("".join(current))
            current, started = [], False
        else:
            current.append(c)
            started = True
        i += 1
    if started:
        args.append("".join(current))
    return args


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def check_launcher(prefix, work, command):
    """Runs the desktop entry's command with a stand-in for the program that
    records where it was started."""
    program = prefix / "bin/vistral"
    record = work / "started-in"
    program.write_text(f'#!/bin/sh\npwd > "{record}"\n')
    program.chmod(0o755)
    home = work / "home"
    home.mkdir()
    cases = [
        ({"XDG_DATA_HOME": str(work / "data")}, work / "data/Vistral"),
        ({}, home / ".local/share/Vistral"),
        ({"XDG_DATA_HOME": ""}, home / ".local/share/Vistral"),
        ({"XDG_DATA_HOME": "relative/data"}, home / ".local/share/Vistral"),
    ]
    for extra, folder in cases:
        if folder.exists():
            shutil.rmtree(folder)
        record.unlink(missing_ok=True)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home), **extra}
        run = subprocess.run(command, env=env, cwd=work, capture_output=True, text=True)
        shown = f"launcher with {extra or 'no XDG_DATA_HOME'}"
        if not check(run.returncode == 0, f"{shown}: exit {run.returncode}: {run.stderr}"):
            continue
        check(folder.is_dir(), f"{shown}: {folder} not made")
        started = record.read_text().strip() if record.exists() else None
        check(started == str(folder), f"{shown}: program started in {started}, not {folder}")


def main():
    cmake, build, version = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        # A space in the prefix: the desktop entry must quote its command.
        prefix = work / "pre fix"
        run = subprocess.run([cmake, "--install", build, "--prefix", str(prefix)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1

        check_tree(prefix, version, check)

        entry_path = prefix / "share/applications/vistral.desktop"
        if entry_path.exists():
            entry = desktop_entry(entry_path)
            check(entry.get("Icon") == "vistral", f"Icon={entry.get('Icon')}")
            command = exec_arguments(entry.get("Exec", ""))
            launcher = prefix / "libexec/vistral/vistral-desktop"
            if check(command[:1] == [str(launcher)], f"Exec runs {command}, not {launcher}"):
                check_launcher(prefix, work, command)

    return check.report()


if __name__ == "__main__":
    sys.exit(main())
