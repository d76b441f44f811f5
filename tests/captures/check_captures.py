#!/usr/bin/env python3
"""Decodes replies captured from public servers with `vistral-query decode` and
compares the result with the values each capture's expected.json records; a
reply split over datagrams is decoded alone from its first part and whole from
all its parts.

usage: check_captures.py VISTRAL_QUERY CAPTURES_DIR
Exits 77 (skipped) when the captures are not there."""

import json
import pathlib
import subprocess
import sys

INFO_KEYS = [  # our key, the capture's key, how the capture's value reads as ours
    ("name", "name", lambda v: v or "Noname Server"),
    ("map", "map", str),
    ("folder", "folder", str),
    ("game", "game", str),
    ("protocol", "protocol", int),
    ("players", "players", int),
    ("max", "max_players", int),
    ("servertype", "server_type", str),
    ("os", "environment", str),
    ("password", "visibility_password", lambda v: v == 1),
]


def decode(tool, path):
    out = subprocess.run([tool, "decode", str(path)], check=True, capture_output=True, text=True)
    got = json.loads(out.stdout)
    if got.pop("file", None) != str(path):
        raise ValueError(f"{path}: the line does not name its file: {out.stdout}")
    return got


def decode_parts(tool, paths):
    out = subprocess.run([tool, "decode", "--parts", *map(str, paths)], check=True,
                         capture_output=True, text=True)
    return json.loads(out.stdout)


def check_whole(got, expected, failures, name):
    """A split reply put together from all its parts: every rule or player."""
    if "rules" in expected:
        rules = [[r["name"], r["value"]] for r in got.get("rules", [])]
        if got.get("type") != "E" or rules != expected["rules"]:
            failures.append(f"{name}: {len(rules)} rules of the whole reply, "
                            f"not the {len(expected['rules'])} expected")
    else:
        players = sorted((p["name"], p["frags"]) for p in got.get("players", []))
        want = sorted((p["name"], p["score"]) for p in expected["players"])
        if got.get("type") != "D" or players != want:
            failures.append(f"{name}: players of the whole reply {players} != {want}")


def check_info(got, expected, failures, name):
    if got.get("type") != expected["header"]:
        failures.append(f"{name}: type {got.get('type')} != {expected['header']}")
        return
    for ours, theirs, convert in INFO_KEYS:
        # Types too: True == 1 in Python, so a flag printed as 1 would pass unseen.
        want = convert(expected[theirs])
        if got[ours] != want or type(got[ours]) is not type(want):
            failures.append(f"{name}: {ours} {got[ours]!r} != {want!r}")
    # A GoldSrc reply's secure flag is its second-to-last byte; the HLTV capture
    # lacks the trailing bots byte, so there it reads the byte before the flag.
    if expected["header"] == "I" or expected.get("bots") is not None:
        if got["secure"] is not (expected["vac"] == 1):
            failures.append(f"{name}: secure {got['secure']} != {expected['vac']}")
    # The bots count as the capture has it; a reply without one (null there)
    # prints null, not 0.
    want_bots = expected.get("bots")
    if "bots" not in got or got["bots"] != want_bots or type(got["bots"]) is not type(want_bots):
        failures.append(f"{name}: bots {got.get('bots')!r} != {want_bots!r}")


def main():
    tool, root = sys.argv[1], pathlib.Path(sys.argv[2])
    if not root.is_dir():
        print(f"no captures at {root}: skipped")
        return 77
    failures, checked, failed = [], 0, 0
    for folder in sorted(p for p in root.iterdir() if (p / "expected.json").is_file()):
        expected = json.loads((folder / "expected.json").read_text())["expected"]
        first = folder / ("reply.bin" if (folder / "reply.bin").exists() else "packet_0.bin")
        got = decode(tool, first)
        name = folder.name
        checked += 1
        before = len(failures)
        if expected.get("header") in ("I", "m"):
            check_info(got, expected, failures, name)
        elif "rules" in expected:
            # Only the first part of a split reply is in one file; its pairs are the
            # reply's first pairs, a pair cut by the part's end left out.
            rules = [[r["name"], r["value"]] for r in got.get("rules", [])]
            if got.get("type") != "E" or not rules or rules != expected["rules"][: len(rules)]:
                failures.append(f"{name}: rules are not the first {len(rules)} expected pairs")
        elif "players" in expected and first.name == "reply.bin":
            players = sorted((p["name"], p["frags"]) for p in got.get("players", []))
            want = sorted((p["name"], p["score"]) for p in expected["players"])
            typed = all(type(p["frags"]) is int for p in got.get("players", []))
            if got.get("type") != "D" or players != want or not typed:
                failures.append(f"{name}: players {players} != {want}")
        else:
            # A challenge or a split players reply is no reply that decode shows.
            if got != {"type": "unknown"}:
                failures.append(f"{name}: expected unknown, got {got}")
        parts = sorted(folder.glob("packet_*.bin"))
        if len(parts) > 1:
            # Last part first: the order they come in must not matter.
            check_whole(decode_parts(tool, parts[::-1]), expected, failures, name)
        failed += len(failures) > before
    for failure in failures:
        print("FAIL", failure)
    print(f"{checked - failed} passed, {failed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
