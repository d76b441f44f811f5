#!/usr/bin/env python3
"""vistral-query players against fakehlds on 127.61.0.0/16: one JSON line per
matching player with its server's address and name, case ignored in Latin and
Cyrillic, a silent server counted as not answering, and a bad command line
refused with status 2.
   check_players.py VISTRAL_QUERY FAKEHLDS"""
import json
import os
import subprocess
import sys
import tempfile
import time

CONFIG = """server 127.61.0.1 goldsrc
name Old School
player 12 Привет
player 3 Bob the Builder
player 1 alice

server 127.61.0.2 source
name Modern
player 7 BOBBY

server 127.61.0.3 silent
"""
SERVERS = ["127.61.0.1", "127.61.0.2:27015", "127.61.0.3"]


def main():
    query, fakehlds = sys.argv[1], sys.argv[2]
    failures = []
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
            cases = [
                ("bob", [("Bob the Builder", 3, "127.61.0.1:27015", "Old School"),
                         ("BOBBY", 7, "127.61.0.2:27015", "Modern")]),
                ("пРиВ", [("Привет", 12, "127.61.0.1:27015", "Old School")]),
                ("nobody", []),
            ]
            for needle, expected in cases:
                run = subprocess.run([query, "players", *SERVERS, "--find", needle, "--wait", "500"],
                                     capture_output=True, text=True, timeout=60)
                lines = [json.loads(line) for line in run.stdout.splitlines()]
                got = sorted((l["player"], l["score"], l["server"], l.get("name")) for l in lines)
                if run.returncode != 0 or got != sorted(expected):
                    failures.append(f"--find {needle}: status {run.returncode}, got {got}")
                if "2 of 3 servers answered" not in run.stderr:
                    failures.append(f"--find {needle}: stderr {run.stderr!r}")
        finally:
            fake.terminate()
            fake.wait(timeout=10)
    for args in (["players"], ["players", "127.61.0.1", "--find"], ["players", "bad host!"]):
        run = subprocess.run([query, *args], capture_output=True, text=True, timeout=60)
        if run.returncode != 2 or run.stdout:
            failures.append(f"{args}: status {run.returncode}, stdout {run.stdout!r}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
