#!/usr/bin/env python3
"""vistral-query players against fakehlds on 127.61.0.0/16: one JSON line per
matching player with its server's address and name, case ignored in Latin and
Cyrillic, a silent server counted as not answering, names and the players
printed cut at the search's bounds and marked so, only the servers with a
player printed asked for their information (their names), and a bad command
line refused with status 2.
   check_players.py VISTRAL_QUERY FAKEHLDS"""
import json
import os
import signal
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

server 127.61.0.4 goldsrc
name Long names
player 1 Short
player 2 {utf8}
player 3 {cyrillic}

servers 127.61.1.1 20 goldsrc
name Crowded {{n}}
fill_players 255
"""
SERVERS = ["127.61.0.1", "127.61.0.2:27015", "127.61.0.3"]
# The bounds the manual gives: players printed in all, and bytes of a name.
MOST_PLAYERS = 5000
LONGEST_NAME = 256
# Longer than LONGEST_NAME: UTF-8 that stays so, and Cyrillic, which the
# program keeps in Windows-1251.
LONG_UTF8 = "Long" + "é" * LONGEST_NAME
LONG_CYRILLIC = "Длинный" * (LONGEST_NAME // 7 + 10)
CROWDED = [f"127.61.1.{n}" for n in range(1, 21)]


def run_players(query, servers, *args):
    run = subprocess.run([query, "players", *servers, *args], capture_output=True, text=True,
                         timeout=60)
    return run, [json.loads(line) for line in run.stdout.splitlines()]


def info_requests(fake, stats):
    """Each server's information requests so far, by its address: fakehlds
    writes its counters when told to."""
    if os.path.exists(stats):
        os.remove(stats)
    fake.send_signal(signal.SIGUSR1)
    for _ in range(200):
        if os.path.exists(stats) and os.path.getsize(stats) > 0:
            break
        time.sleep(0.05)
    with open(stats, encoding="utf-8") as f:
        servers = json.load(f)["servers"]
    keys = ("infostring", "engine_info", "engine_info_with_challenge")
    return {s["address"]: sum(s["requests"][k] for k in keys) for s in servers}


def check_cut(line, whole, encoding, ellipsis_bytes, failures):
    """A cut name: its first characters and an ellipsis, within the bound."""
    shown = line["player"]
    head = shown[:-1]
    size = len(head.encode(encoding)) + ellipsis_bytes
    # The cut falls before the character that would not fit, no sooner.
    if (line["cut"] is not True or not shown.endswith("…") or not whole.startswith(head)
            or not LONGEST_NAME - 4 < size <= LONGEST_NAME):
        failures.append(f"cut {encoding} name: {size} bytes, {line}")


def main():
    query, fakehlds = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        config = os.path.join(folder, "fake.cfg")
        ready = os.path.join(folder, "ready")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIG.format(utf8=LONG_UTF8, cyrillic=LONG_CYRILLIC))
        stats = os.path.join(folder, "stats.json")
        fake = subprocess.Popen([fakehlds, "--ready", ready, "--stats", stats,
                                 "--stats-interval", "86400000", config],
                                stdout=subprocess.DEVNULL)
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
                before = info_requests(fake, stats)
                run, lines = run_players(query, SERVERS, "--find", needle, "--wait", "500")
                after = info_requests(fake, stats)
                asked = sorted(a for a in after if after[a] > before.get(a, 0))
                named = sorted({server for _, _, server, _ in expected})
                if asked != named:
                    failures.append(f"--find {needle}: asked {asked} for their names, not {named}")
                got = sorted((l["player"], l["score"], l["server"], l.get("name")) for l in lines)
                if run.returncode != 0 or got != sorted(expected):
                    failures.append(f"--find {needle}: status {run.returncode}, got {got}")
                if any(l["cut"] is not False for l in lines):
                    failures.append(f"--find {needle}: a short name marked cut: {lines}")
                if not run.stderr.endswith("2 of 3 servers answered\n"):
                    failures.append(f"--find {needle}: stderr {run.stderr!r}")

            run, lines = run_players(query, ["127.61.0.4"], "--wait", "500")
            by_score = {l["score"]: l for l in lines}
            if run.returncode != 0 or sorted(by_score) != [1, 2, 3]:
                failures.append(f"long names: status {run.returncode}, {lines}")
            else:
                if by_score[1]["player"] != "Short" or by_score[1]["cut"] is not False:
                    failures.append(f"long names: the short one {by_score[1]}")
                check_cut(by_score[2], LONG_UTF8, "utf-8", 3, failures)
                check_cut(by_score[3], LONG_CYRILLIC, "cp1251", 1, failures)

            # More players than a search keeps: the first are printed, and the
            # summary says so, every server still counted.
            run, lines = run_players(query, CROWDED, "--wait", "2000")
            summary = f"20 of 20 servers answered, first {MOST_PLAYERS} players printed\n"
            if run.returncode != 0 or len(lines) != MOST_PLAYERS or not run.stderr.endswith(summary):
                failures.append(f"crowded: status {run.returncode}, {len(lines)} lines, "
                                f"stderr {run.stderr!r}")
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
