#!/usr/bin/env python3
"""vistral-query rcon against fakehlds on 127.71.1.0/24: the output as JSON
lines for both protocols (given or guessed from the server's reply), the
password from the environment or standard input and never in the process's
command line, exit status 1 with the reason for a wrong password, a silent
console and a refused challenge, and 2 for a bad command line.
   check_rcon.py VISTRAL_QUERY FAKEHLDS"""
import json
import os
import subprocess
import sys
import tempfile
import time

PASSWORD = "pw-7f3a-secret"
CONFIG = f"""server 127.71.1.1 goldsrc
name Old Console
rcon_password {PASSWORD}
player 2 Bob

server 127.71.1.2 source
name New Console
rcon_password {PASSWORD}

server 127.71.1.3 source
rcon_password {PASSWORD}
rcon_fault silent

server 127.71.1.4 goldsrc
rcon_password {PASSWORD}
rcon_fault wrong_challenge
"""


def run(query, args, password=None, stdin=""):
    env = {k: v for k, v in os.environ.items() if k != "VISTRAL_RCON_PASSWORD"}
    if password is not None:
        env["VISTRAL_RCON_PASSWORD"] = password
    done = subprocess.run([query, "rcon", *args], input=stdin, capture_output=True, text=True,
                          env=env, timeout=30)
    return done.returncode, done.stdout, done.stderr


def main():
    query, fakehlds = sys.argv[1], sys.argv[2]
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "fake.cfg")
        ready = os.path.join(folder, "ready")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIG)
        fake = subprocess.Popen([fakehlds, "--ready", ready, config], stdout=subprocess.DEVNULL)
        try:
            for _ in range(200):
                if os.path.exists(ready) and os.path.getsize(ready) > 0:
                    break
                time.sleep(0.05)

            # Output: one line each, both protocols, guessed or given.
            ok_cases = [
                ("goldsrc guessed, env", ["127.71.1.1", "status"], PASSWORD, "",
                 "127.71.1.1:27015", "hostname: Old Console"),
                ("goldsrc given, stdin", ["127.71.1.1:27015", "--goldsrc", "status"], None,
                 PASSWORD + "\n", "127.71.1.1:27015", "hostname: Old Console"),
                ("source guessed, stdin", ["127.71.1.2", "status"], None, PASSWORD + "\r\n",
                 "127.71.1.2:27015", "hostname: New Console"),
                ("source given, env", ["127.71.1.2", "--source", "status"], PASSWORD, "",
                 "127.71.1.2:27015", "hostname: New Console"),
            ]
            for name, args, env_password, stdin, server, first in ok_cases:
                status, out, err = run(query, args, env_password, stdin)
                lines = [json.loads(line) for line in out.splitlines()]
                expect(status == 0, f"{name}: status {status}, {err}")
                expect(lines and lines[0] == {"server": server, "line": first},
                       f"{name}: first line {lines[:1]}")
                expect(all(set(l) == {"server", "line"} for l in lines), f"{name}: {lines}")
                expect({"server": server, "line": "players : " +
                        ("1" if server.startswith("127.71.1.1:") else "0") + " active (32 max)"} in lines,
                       f"{name}: no players line in {lines}")

            # A command of several words, quotes kept, goes as one line.
            status, out, _ = run(query, ["127.71.1.2", "kick", '"Nobody', 'Here"'], PASSWORD)
            expect(status == 0 and json.loads(out.splitlines()[0])["line"] ==
                   "Couldn't find player \"Nobody Here\"", f"kick: {status} {out}")

            # Failures: exit 1, the reason in the last line and on stderr.
            fail_cases = [
                ("wrong password", ["127.71.1.2", "status"], "not-it", "bad_password"),
                ("wrong password goldsrc", ["127.71.1.1", "status"], "not-it", "bad_password"),
                ("silent console", ["127.71.1.3", "--source", "status"], PASSWORD, "timed_out"),
                ("refused challenge", ["127.71.1.4", "status"], PASSWORD, "challenge_refused"),
            ]
            for name, args, password, kind in fail_cases:
                status, out, err = run(query, args, password)
                last = json.loads(out.splitlines()[-1]) if out else {}
                expect(status == 1, f"{name}: status {status}")
                expect(last.get("kind") == kind and last.get("error") and
                       last.get("server") == args[0] + ":27015", f"{name}: {last}")
                expect(last.get("error", "?") in err, f"{name}: stderr {err!r}")
                expect(password not in out + err, f"{name}: the password was printed")

            # Bad command lines: exit 2 with the usage.
            usage_cases = [
                ("no command", ["127.71.1.1"], PASSWORD, ""),
                ("no server", [], PASSWORD, ""),
                ("both protocols", ["127.71.1.1", "--source", "--goldsrc", "status"], PASSWORD, ""),
                ("bad host", ["127.71.1.1:99999", "status"], PASSWORD, ""),
                ("unknown option", ["127.71.1.1", "--password", "x", "status"], PASSWORD, ""),
                ("no password", ["127.71.1.1", "status"], None, ""),
            ]
            for name, args, password, stdin in usage_cases:
                status, out, err = run(query, args, password, stdin)
                expect(status == 2 and "usage:" in err and out == "",
                       f"{name}: status {status}, {out!r} {err!r}")

            # While it waits on the silent console, the process's command line
            # holds no password, from standard input or the environment.
            for via_env in (False, True):
                env = {k: v for k, v in os.environ.items() if k != "VISTRAL_RCON_PASSWORD"}
                if via_env:
                    env["VISTRAL_RCON_PASSWORD"] = PASSWORD
                child = subprocess.Popen([query, "rcon", "127.71.1.3", "--source", "status"],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, env=env)
                if not via_env:
                    child.stdin.write((PASSWORD + "\n").encode())
                    child.stdin.flush()
                time.sleep(0.5)
                with open(f"/proc/{child.pid}/cmdline", "rb") as f:
                    cmdline = f.read()
                out, err = child.communicate(timeout=30)
                expect(b"status" in cmdline and PASSWORD.encode() not in cmdline,
                       f"cmdline ({'env' if via_env else 'stdin'}): {cmdline!r}")
                expect(child.returncode == 1 and PASSWORD.encode() not in out + err,
                       f"silent console ({'env' if via_env else 'stdin'}): {child.returncode}")
        finally:
            fake.terminate()
            fake.wait(timeout=10)

    for failure in failures:
        print("FAIL:", failure)
    print(f"check_rcon: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
