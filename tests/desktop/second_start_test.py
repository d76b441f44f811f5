#!/usr/bin/env python3
"""A second start of the program on a real X desktop (Xvfb, openbox, trayer): it ends at once
with status 0 and the running instance's window comes to the front.

    second_start_test.py VISTRAL FAKEHLDS HOSTILE FAKE_WINE_DIR CASE

CASE is one of:
  tray     the running window sits in the tray: it is shown again, with a new scan pass
  behind   the running window lies behind another window: it is raised and activated
The second start runs in the first one's mount namespace, so it meets the first one's
private lock folders. Every process started here is stopped by its PID.
"""

import os
import subprocess
import sys
import time

import desktop_test as dt
from desktop_test import Failure


def second_start(d):
    """Starts the program again, as the first one was started; gives its exit status and
    how long it ran."""
    env = dict(d.env)
    env["XDG_CONFIG_HOME"] = os.path.join(d.tmp, "config")
    env["XDG_RUNTIME_DIR"] = d.tmp
    env["DESKTOP_STARTUP_ID"] = "second-start-test_TIME0"
    began = time.monotonic()
    try:
        r = subprocess.run(["nsenter", "--target", str(d.vistral.pid), "--mount", "--",
                            d.vistral_path], env=env, cwd=d.work, capture_output=True,
                           timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("the second start did not end within 30 s")
    took = time.monotonic() - began
    if r.stdout or r.stderr:
        print("second start said: %r %r" % (r.stdout, r.stderr))
    return r.returncode, took


def stacking(d):
    """The managed windows, bottom to top."""
    out = d.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
    return [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split()
            if w.startswith("0x")]


def above(d, upper, lower):
    """Whether window `upper` lies above `lower` (the tray host's dock stays above both)."""
    order = stacking(d)
    return upper in order and lower in order and order.index(upper) > order.index(lower)


def active(d):
    out = d.x("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    words = out.split("#", 1)[-1].replace(",", " ").split()
    return int(words[0], 16) if words and words[0].startswith("0x") else None


def case_tray(d):
    d.start_fake()
    d.start_vistral()
    d.wait_for(lambda: d.requests() > 0, "the first scan pass to reach the fake servers")
    dt.minimise_to_tray(d)
    settled = d.requests()
    time.sleep(1.0)
    settled = max(settled, d.requests())
    status, took = second_start(d)
    if status != 0:
        raise Failure("the second start ended with status %d" % status)
    print("ok: the second start ended with status 0 in %.2f s" % took)
    d.wait_for(lambda: d.map_state(d.window) == "IsViewable",
               "the running window to come back from the tray")
    d.wait_for(lambda: d.requests() > settled, "a scan pass after the restore")
    d.wait_for(lambda: not dt.tray_icon(d, set()), "the tray icon to go")
    time.sleep(0.5)
    d.shot("shown-by-second-start")
    print("ok: the running window came back from the tray with a new pass")


def case_behind(d):
    d.start_fake()
    d.start_vistral()
    x, y, w, h = d.geometry(d.window)
    # Another program's window over the main window.
    d.start("xlogo", ["xlogo", "-geometry", "%dx%d+%d+%d" % (w, h, x, y)])
    other = d.wait_for(lambda: d.find_window("xlogo"), "the other window")
    d.x("xdotool", "windowactivate", "--sync", other, check=False)
    main, other = int(d.window), int(other)
    d.wait_for(lambda: above(d, other, main) and active(d) == other,
               "the other window over the main window, and active")
    d.shot("behind")
    status, took = second_start(d)
    if status != 0:
        raise Failure("the second start ended with status %d" % status)
    print("ok: the second start ended with status 0 in %.2f s" % took)
    d.wait_for(lambda: above(d, main, other), "the main window over the other")
    d.wait_for(lambda: active(d) == main, "the main window to be the active one")
    time.sleep(0.5)
    d.shot("raised-by-second-start")
    print("ok: the running window was raised over the other and activated")


def main():
    return dt.run("second", {"tray": case_tray, "behind": case_behind}, sys.argv, tools=("nsenter", "xlogo"))


if __name__ == "__main__":
    sys.exit(main())
