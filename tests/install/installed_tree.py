"""Checks of an installed tree (a prefix such as /usr, staged anywhere), shared
by the install test and the package test: exactly the expected files, icons of
their drawn sizes, compressed man pages of this version that document what
the programs offer, the documents, the software-centre metadata, a desktop
entry that desktop-file-validate accepts, and vistral-query --version."""

import gzip
import re
import shutil
import stat
import struct
import subprocess

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
METAINFO = "share/metainfo/io.github.vistral.vistral.metainfo.xml"
EXPECTED = {
    "bin/vistral",
    "bin/vistral-query",
    "libexec/vistral/vistral-desktop",
    "share/applications/vistral.desktop",
    "share/icons/hicolor/scalable/apps/vistral.svg",
    "share/man/man1/vistral.1.gz",
    "share/man/man1/vistral-query.1.gz",
    "share/doc/vistral/README",
    "share/doc/vistral/copyright",
    "share/doc/vistral/changelog.gz",
    METAINFO,
} | {f"share/icons/hicolor/{s}x{s}/apps/vistral.png" for s in ICON_SIZES}

# What a newcomer must find in each page: name -> texts, each a regular
# expression over the page's source.
MANUAL_TOPICS = {
    "vistral.1": {
        "the default range": r"10\.0\.\(0\.\.\.92\)\.\(2\.\.\.50\)",
        "the third number's step": r"steps by 2",
        "the range dialog": r"Range of addresses",
        "the scan mode": r"Scaning type",
        "the refresh key": r"\.B F5",
        "the settings file": r"\.config/Vistral/settings\.conf",
        "the watch list": r"servers\.scn",
        "the XDG folders": r"XDG_CONFIG_HOME[\s\S]*XDG_DATA_HOME",
        "Wine": r"\.B wine",
        "native clients": r"hl_linux",
        "the ping permission": r"ping_group_range",
    },
    "vistral-query.1": {
        "the sweep's step": r"steps of 2",
        "the watch-list format": r"0x1A",
        "the JSON keys": r"JSON KEYS",
        "the exit codes": r"EXIT STATUS[\s\S]*\.B 0[\s\S]*\.B 1[\s\S]*\.B 2",
    },
}


class Checks:
    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def report(self):
        for failure in self.failures:
            print("FAIL", failure)
        return 1 if self.failures else 0


def files_under(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


def gunzip_text(path, check):
    """The text of a file compressed as Debian wants it: at the highest level,
    with no name or time in the header, so every build gives the same bytes."""
    data = path.read_bytes()
    if not check(data[:3] == b"\x1f\x8b\x08", f"{path.name}: not gzip"):
        return None
    flags, mtime, extra = data[3], struct.unpack("<I", data[4:8])[0], data[8]
    check(flags & 0x08 == 0 and mtime == 0, f"{path.name}: gzip header holds a name or a time")
    check(extra == 2, f"{path.name}: not compressed at the highest level")
    return gzip.decompress(data).decode("utf-8")


def command_options(query):
    """The options that `vistral-query --help` lists."""
    run = subprocess.run([query, "--help"], capture_output=True, text=True)
    return sorted(set(re.findall(r"--[a-z][a-z-]*", run.stdout)))


def check_manuals(prefix, version, check):
    pages = {}
    for name in ("vistral.1", "vistral-query.1"):
        path = prefix / "share/man/man1" / f"{name}.gz"
        if not path.exists():
            continue
        text = gunzip_text(path, check)
        if text is None:
            continue
        pages[name] = text
        first = text.splitlines()[0]
        check(first.startswith(f".TH {name.split('.')[0].upper()} 1 "),
              f"{name}: not in section 1: {first!r}")
        check(f'"Vistral {version}"' in first, f"{name}: no version in {first!r}")
        if shutil.which("groff"):
            warnings = subprocess.run(["groff", "-man", "-ww", "-z"], input=text,
                                      capture_output=True, text=True).stderr
            check(warnings == "", f"{name}: {warnings}")
        for topic, pattern in MANUAL_TOPICS[name].items():
            check(re.search(pattern, text), f"{name} does not give {topic}")
    query_page = pages.get("vistral-query.1")
    if query_page is not None:
        options = command_options(prefix / "bin/vistral-query")
        check(options, "vistral-query --help lists no options")
        for option in options:
            # An entry of its own (.TP, then the option), not only a mention in
            # the synopsis; in the page's source every - of an option is escaped.
            escaped = re.escape(option.replace("-", "\\-"))
            entry = rf"^\.TP\n\.B[IR]? {escaped}\b"
            check(re.search(entry, query_page, re.M), f"vistral-query.1 does not document {option}")


def check_documents(prefix, version, check):
    doc = prefix / "share/doc/vistral"
    readme = doc / "README"
    if readme.exists():
        text = readme.read_text(encoding="utf-8")
        # The users' README: what to set and where things are, not how to build.
        for needed in ("Range of addresses", "settings.conf", "servers.scn", "ping_group_range"):
            check(needed in text, f"README does not tell of {needed}")
        check("cmake" not in text.lower(), "README is the developers' (it tells how to build)")
    copyright_file = doc / "copyright"
    if copyright_file.exists():
        text = copyright_file.read_text(encoding="utf-8")
        check(text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            "copyright is not machine-readable (no DEP-5 Format line)")
        check(re.search(r"^Files: \*$", text, re.M) and re.search(r"^License: GPL-3\+$", text, re.M),
              "copyright does not license every file under GPL-3+")
        check("/usr/share/common-licenses/GPL-3" in text, "copyright does not point to the GPL's text")
    changelog = doc / "changelog.gz"
    if changelog.exists():
        text = gunzip_text(changelog, check)
        if text is not None:
            top = re.match(r"vistral \(([^)]*)\) [a-z]+; urgency=[a-z]+\n", text)
            check(top and top.group(1) == version,
                  f"changelog's newest entry is not version {version}: {text.splitlines()[0]!r}")
            check(re.search(r"^ -- .+ <.+@.+>  \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$",
                            text, re.M), "changelog has no Debian trailer line")


def check_metainfo(prefix, version, check):
    path = prefix / METAINFO
    if not path.exists():
        return
    text = path.read_text(encoding="utf-8")
    release = re.search(r'<release version="([^"]*)"', text)
    check(release and release.group(1) == version,
          f"metainfo's newest release is not {version}: {release and release.group(1)}")
    check("<launchable type=\"desktop-id\">vistral.desktop</launchable>" in text,
          "metainfo does not launch the installed desktop entry")
    if shutil.which("appstreamcli"):
        validate = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", path],
                                  capture_output=True, text=True)
        # Even the pedantic hints count: a clean file ends "successful." with no tally.
        check(validate.returncode == 0
              and validate.stdout.strip().endswith("Validation was successful."),
              f"appstreamcli validate: {validate.stdout}{validate.stderr}")
    else:
        print("appstreamcli not found: the metainfo is not validated")


def check_tree(prefix, version, check):
    """Every check of an installed tree whose prefix is `prefix`."""
    installed = files_under(prefix)
    check(installed == EXPECTED,
          f"installed files differ: missing {sorted(EXPECTED - installed)}, "
          f"extra {sorted(installed - EXPECTED)}")
    for name in ("bin/vistral", "bin/vistral-query", "libexec/vistral/vistral-desktop"):
        path = prefix / name
        check(path.exists() and path.stat().st_mode & stat.S_IXUSR, f"{name} not executable")
    for size in ICON_SIZES:
        path = prefix / f"share/icons/hicolor/{size}x{size}/apps/vistral.png"
        if path.exists():
            check(png_size(path) == (size, size), f"{path.name} at {size}: {png_size(path)}")

    if (prefix / "bin/vistral-query").exists():
        query = subprocess.run([prefix / "bin/vistral-query", "--version"],
                               capture_output=True, text=True)
        check(query.returncode == 0 and query.stdout == f"vistral-query {version}\n",
              f"vistral-query --version: {query.returncode} {query.stdout!r}")
        check_manuals(prefix, version, check)
    check_documents(prefix, version, check)
    check_metainfo(prefix, version, check)

    entry_path = prefix / "share/applications/vistral.desktop"
    if entry_path.exists():
        if shutil.which("desktop-file-validate"):
            validate = subprocess.run(["desktop-file-validate", entry_path],
                                      capture_output=True, text=True)
            check(validate.returncode == 0 and validate.stdout == "",
                  f"desktop-file-validate: {validate.stdout}{validate.stderr}")
        else:
            print("desktop-file-validate not found: the entry is not validated")
