#!/usr/bin/env python3
"""Builds the Debian package of the build with cpack, unpacks it into a scratch
root with `dpkg -x` and checks it: its control fields (section net, the
libraries' packages found from the binaries), files owned by root, exactly the
files of an install under /usr (installed_tree.py), stripped programs, a
desktop entry and launcher that name /usr and not the staging folder, and
vistral-query --version run from the scratch root.

usage: check_package.py CPACK BUILD_DIR VERSION
Exits 77 (skipped) where dpkg-deb is missing."""

import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from installed_tree import Checks, check_tree

check = Checks()


def elf_sections(path):
    """The section names of a 64-bit little-endian ELF file."""
    data = path.read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        return None
    shoff = struct.unpack_from("<Q", data, 0x28)[0]
    entsize, count, names_index = struct.unpack_from("<HHH", data, 0x3A)

    def header(i):
        return struct.unpack_from("<IIQQQQ", data, shoff + i * entsize)

    names_offset = header(names_index)[4]
    sections = []
    for i in range(count):
        start = names_offset + header(i)[0]
        sections.append(data[start:data.index(b"\0", start)].decode())
    return sections


def main():
    cpack, build, version = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3]
    if not shutil.which("dpkg-deb"):
        print("dpkg-deb not found: no Debian package can be built or read here")
        return 77
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as temp:
        work = pathlib.Path(temp)
        run = subprocess.run([cpack, "--config", build / "CPackConfig.cmake", "-B", work / "out"],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        debs = sorted((work / "out").glob("*.deb"))
        if not check([d.name for d in debs] == [f"vistral_{version}_{arch}.deb"],
                     f"cpack made {[d.name for d in debs]}"):
            return check.report()
        deb = debs[0]

        fields = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True).stdout
        control = dict(re.findall(r"^([A-Za-z-]+): (.*)$", fields, re.M))
        check(control.get("Package") == "vistral", f"Package: {control.get('Package')}")
        check(control.get("Version") == version, f"Version: {control.get('Version')}")
        check(control.get("Architecture") == arch, f"Architecture: {control.get('Architecture')}")
        check(control.get("Section") == "net", f"Section: {control.get('Section')}")
        check(re.match(r".+ <[^@ ]+@[^@ ]+>$", control.get("Maintainer", "")),
              f"Maintainer: {control.get('Maintainer')}")
        # Found by dpkg-shlibdeps from what the binaries link, not written by hand.
        depends = control.get("Depends", "")
        for library, versioned in (("libc6", True), ("libqt6widgets6", True), ("libbz2-1.0", False)):
            version_part = r" \(>= [^)]+\)" if versioned else r"( \([^)]+\))?"
            check(re.search(rf"(^|, ){re.escape(library)}{version_part}(,|$)", depends),
                  f"Depends has no {'versioned ' if versioned else ''}{library}: {depends!r}")

        listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True,
                                 text=True).stdout.splitlines()
        owners = {line.split()[1] for line in listing}
        check(owners == {"root/root"}, f"files owned by {sorted(owners)}")

        root = work / "root"
        subprocess.run(["dpkg", "-x", deb, root], check=True)
        check(files_outside_usr(root) == [], f"files outside /usr: {files_outside_usr(root)}")
        prefix = root / "usr"
        check_tree(prefix, version, check)

        for name in ("bin/vistral", "bin/vistral-query"):
            sections = elf_sections(prefix / name) if (prefix / name).exists() else None
            if check(sections is not None, f"{name}: not a 64-bit ELF file"):
                left = sorted(set(sections) & {".symtab", ".debug_info", ".debug_line"})
                check(not left, f"{name} not stripped: {left}")

        # Written at install time: they must name where the package puts things.
        entry = prefix / "share/applications/vistral.desktop"
        if entry.exists():
            exec_line = re.search(r"^Exec=(.*)$", entry.read_text(), re.M)
            check(exec_line and exec_line.group(1) == '"/usr/libexec/vistral/vistral-desktop"',
                  f"desktop entry: {exec_line and exec_line.group(0)}")
        launcher = prefix / "libexec/vistral/vistral-desktop"
        if launcher.exists():
            check(re.search(r"^exec '/usr/bin/vistral' \"\$@\"$", launcher.read_text(), re.M),
                  "the launcher does not start /usr/bin/vistral")
    return check.report()


def files_outside_usr(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*")
                  if not p.is_dir() and p.parts[len(root.parts)] != "usr")


if __name__ == "__main__":
    sys.exit(main())
