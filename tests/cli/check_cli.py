#!/usr/bin/env python3
"""vistral-query as a script sees it: the JSON lines decode prints (typed values,
one line per file naming it, standard input as "-", an error line for a file that
cannot be read), --version, and the exit statuses with their messages.

usage: check_cli.py VISTRAL_QUERY VERSION"""

import json
import pathlib
import subprocess
import sys
import tempfile

# A Source information reply: protocol 17, 5 of 16 players, password and VAC on.
SOURCE_INFO = (b"\xff\xff\xff\xffI\x11Arena\0de_dust\0cstrike\0Counter-Strike: Source\0"
               b"\xf0\x00\x05\x10\x02dl\x01\x01" b"1.0.0.22\0")
# A GoldSrc one: 3 of 20 players, protocol 47, no password, no modification
# data, secure 0, no bots.
GOLDSRC_INFO = (b"\xff\xff\xff\xffm127.0.0.1:27015\0Old\0crossfire\0valve\0Half-Life\0"
                b"\x03\x14\x2fdw\x00\x00\x00\x00")
# An info-string reply: its players key is a word, its max and protocol missing;
# the address it names is not the one it is shown under.
INFO_STRING = (b"\xff\xff\xff\xffinfostringresponse\0\\address\\127.0.0.5:27016"
               b"\\hostname\\Text\\players\\many\\password\\1\\secure\\0\0")
PLAYERS = b"\xff\xff\xff\xffD\x01\x00Bob\0\xfd\xff\xff\xff\x00\x00\x00\x00"

SOURCE_JSON = {
    "type": "I", "address": "127.0.0.1:27015", "name": "Arena", "map": "de_dust",
    "folder": "cstrike", "game": "Counter-Strike: Source", "protocol": 17, "players": 5,
    "max": 16, "servertype": "d", "os": "l", "password": True, "secure": True,
    "version": "1.0.0.18+", "engine": "2", "bots": 2,
}


def run(tool, args, stdin=b""):
    done = subprocess.run([tool, *args], input=stdin, capture_output=True, timeout=30)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def lines(out):
    return [json.loads(line) for line in out.splitlines()]


def main():
    tool, version = sys.argv[1], sys.argv[2]
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        files = {}
        for name, data in (("source.bin", SOURCE_INFO), ("goldsrc.bin", GOLDSRC_INFO),
                           ("info.bin", INFO_STRING), ("players.bin", PLAYERS)):
            files[name] = folder / name
            files[name].write_bytes(data)
        missing = str(folder / "missing.bin")

        # Every line names its file, in the order given; values keep their JSON types.
        status, out, err = run(tool, ["decode", "--from", "127.0.0.9", str(files["goldsrc.bin"]),
                                      "-", missing, temp, str(files["info.bin"]),
                                      str(files["players.bin"])], SOURCE_INFO)
        got = lines(out)
        expect(status == 1, f"decode with unreadable files: exit {status}")
        expect([g.get("file") for g in got] ==
               [str(files["goldsrc.bin"]), "-", missing, temp, str(files["info.bin"]),
                str(files["players.bin"])], f"files of the lines: {out}")
        if len(got) == 6:
            goldsrc, stdin, gone, directory, info, players = got
            expect(goldsrc == {"file": str(files["goldsrc.bin"]), "type": "m",
                               "address": "127.0.0.9:27015", "name": "Old", "map": "crossfire",
                               "folder": "valve", "game": "Half-Life", "protocol": 47,
                               "players": 3, "max": 20, "servertype": "d", "os": "w",
                               "password": False, "secure": False, "version": "1.1.2.5+",
                               "engine": "1", "bots": 0}, f"GoldSrc line: {goldsrc}")
            expect(stdin == {"file": "-", **SOURCE_JSON, "address": "127.0.0.9:27015"},
                   f"standard input line: {stdin}")
            for line, path in ((gone, missing), (directory, temp)):
                expect(set(line) == {"file", "error"} and line["error"].startswith(
                    f"cannot read {path}: "), f"error line: {line}")
                expect(f"cannot read {path}: " in err, f"no message for {path}: {err}")
            expect(info["players"] is None and info["max"] is None and info["protocol"] is None
                   and info["password"] is True and info["secure"] is False
                   and info["address"] == "127.0.0.9:27015", f"info-string line: {info}")
            # An info-string reply counts no bots: unknown is null, never 0.
            expect("bots" in info and info["bots"] is None, f"info-string bots: {info}")
            frags = players.get("players", [{}])[0].get("frags")
            expect(type(frags) is int and frags == -3, f"players line: {players}")
        expect("usage:" not in err, f"a failure while running printed the usage: {err}")

        status, out, _ = run(tool, ["decode", str(files["source.bin"])])
        expect(status == 0 and lines(out) == [{"file": str(files["source.bin"]), **SOURCE_JSON}],
               f"decode of one file: {status} {out}")

    status, out, err = run(tool, ["--version"])
    expect((status, out, err) == (0, f"vistral-query {version}\n", ""),
           f"--version: {status} {out!r} {err!r}")

    # A bad command line: the message, the usage, exit 2, nothing on stdout.
    for args in (["decode", "--from", "host:0", "/dev/null"], ["decode"],
                 ["decode", "--frobnicate", "/dev/null"], ["frobnicate"], []):
        status, out, err = run(tool, args)
        expect(status == 2 and out == "" and err.startswith("vistral-query: ")
               and "usage:" in err, f"{args}: exit {status}, out {out!r}, err {err!r}")

    # Each refusal names what is wrong: the same host rule for decode --from and
    # details, and the part of a sweep that is bad and why.
    for args, message in (
            (["decode", "--from", "bad host", "/dev/null"], "--from: not HOST[:PORT]: bad host"),
            (["details", "bad host"], "details: not HOST[:PORT]: bad host"),
            (["decode", "--from", "-x:27015", "/dev/null"], "--from: not HOST[:PORT]: -x:27015"),
            (["details", "-x:27015"], "details: not HOST[:PORT]: -x:27015"),
            (["decode", "--from", "a\nb", "/dev/null"], "--from: not HOST[:PORT]: a\nb"),
            (["scan", "--sweep", "127.34.8"],
             "--sweep 127.34.8: not A.B.C1-C2.D1-D2: four parts separated by dots, not 3"),
            (["scan", "--sweep", "127.34.8-8..1-1"],
             "--sweep 127.34.8-8..1-1: not A.B.C1-C2.D1-D2: four parts separated by dots, not 5"),
            (["scan", "--sweep", "127.34..1-1"], "--sweep 127.34..1-1: the third part is empty"),
            (["scan", "--sweep", "127.34-35.8.1"],
             "--sweep 127.34-35.8.1: the second part is one number, not a span: 34-35"),
            (["scan", "--sweep", "127.34.8-8.1-300"],
             '--sweep 127.34.8-8.1-300: the fourth part: "300" is not a whole number from 0 to 255'),
            (["scan", "--sweep", "127.34.x.1"],
             '--sweep 127.34.x.1: the third part: "x" is not a whole number from 0 to 255'),
            (["scan", "--sweep", "127.34.8-8-9.1"],
             '--sweep 127.34.8-8-9.1: the third part: "8-9" is not a whole number from 0 to 255'),
    ):
        status, out, err = run(tool, args)
        expect(status == 2 and out == "" and err.startswith(f"vistral-query: {message}\nusage:"),
               f"{args}: exit {status}, out {out!r}, err {err!r}")

    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
