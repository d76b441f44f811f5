#!/usr/bin/env python3
"""The free-slot news on a real X desktop (Xvfb, openbox, trayer), driven with xdotool.

    slot_alert_test.py VISTRAL FAKEHLDS HOSTILE FAKE_WINE_DIR CASE

CASE is one of:
  tray        a full server is watched; once the fake server reports a free slot the tray
              icon's message tells of it, once; a click on the message joins the server
  join        the watch's "and join at once": the join starts with no click
  no-tray     no tray host: the window asks the window manager for attention
  in-tray     the watch goes on in the tray: only the watched server is asked there, the
              news comes within two resting intervals of the slot freeing, and the row
              keeps its "free now" mark after the message is gone
  tray-quiet  nothing watched: once the cycle rests in the tray nothing is sent at all
The fake server's player count drops by starting it again, on the same addresses, with
another config. Every process started here is stopped by its PID.
"""

import json
import os
import shutil
import sys
import time

import desktop_test as dt
from desktop_test import Failure

FULL = """\
server 127.0.0.2:27015 goldsrc
name Dust Arena
map de_dust2
players 4
max 4

server 127.0.0.3:27015 goldsrc
name Aztec Nights
map de_aztec
players 1
max 8
"""
FREED = FULL.replace("players 4", "players 3")


def start_fake(d, config, label):
    cfg = os.path.join(d.tmp, "fake-%s.cfg" % label)
    with open(cfg, "w") as f:
        f.write(config)
    ready = os.path.join(d.tmp, "ready-%s" % label)
    d.fake = d.start("fakehlds-" + label, [d.fakehlds_path, "--ready", ready, "--stats", d.stats,
                                           cfg])
    d.wait_for(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0,
               "fakehlds (%s) to be ready" % label)


def free_a_slot(d):
    """The full server reports a free slot from now on; gives the time it did."""
    d.fake.terminate()
    d.fake.wait(10)
    start_fake(d, FREED, "freed")
    return time.monotonic()


def start(d, tray=True, auto_scan=True, name=None, address_space=None):
    global FULL, FREED
    if name is not None:
        FULL = FULL.replace("name Dust Arena", "name " + name)
        FREED = FULL.replace("players 4", "players 3")
    start_fake(d, FULL, "full")
    hl_dir = os.path.join(d.tmp, "game")
    os.makedirs(hl_dir)
    hl = os.path.join(hl_dir, "hl.exe")
    shutil.copy("/bin/true", hl)
    d.wine_log = os.path.join(d.tmp, "wine.log")
    d.env["VISTRAL_WINE_LOG"] = d.wine_log
    if not tray:
        for name, proc in d.procs:
            if name == "trayer":
                proc.terminate()
                proc.wait(10)
        d.wait_for(lambda: not d.x("xdotool", "search", "--onlyvisible", "--class", "trayer",
                                   check=False).split(), "the tray host to go")
    # Automatic scanning keeps the cycle going in the tray when a pass was under way at the
    # minimise; the tray's own watch is seen where the cycle surely rests.
    settings = dt.SETTINGS if auto_scan else dt.SETTINGS.replace("AutoS=1", "AutoS=0")
    d.start_vistral("Path=%s\n" % hl, path_first=d.fake_wine_dir, settings=settings,
                    address_space=address_space)
    d.wait_for(lambda: d.requests() > 0, "the scan to reach the fake servers")


def launches(d):
    """The addresses the fake wine was asked to connect to, in order."""
    try:
        with open(d.wine_log) as f:
            args = f.read().split("\n")
    except OSError:
        return []
    return [args[i + 1] for i, a in enumerate(args) if a == "+connect"]


def full_row(d):
    """The screen y of the Scanner grid's first row: 127.0.0.2, the full server."""
    x, y, w, h = d.geometry(d.window)
    rows = d.wait_for(lambda: len(dt.grid_rows(d, x, y, h)) == 2 and dt.grid_rows(d, x, y, h),
                      "the Scanner grid to show the two servers")
    return x, rows[0]


def tick(d, from_bottom):
    """Opens the full row's menu and clicks the item `from_bottom` places above its end:
    1 "and join at once", 2 "Tell me when a slot frees". Disabled items are skipped by the
    keys, so a tick that is not offered is never reached."""
    x, row = full_row(d)
    d.x("xdotool", "mousemove", str(x + 60), str(row))
    d.x("xdotool", "click", "1")
    d.x("xdotool", "click", "3")
    menu = d.wait_for(lambda: dt.popup_menu(d), "the grid's popup menu")
    time.sleep(0.5)
    d.x("xdotool", "key", *(["Up"] * from_bottom))
    d.shot("menu-tick-%d" % from_bottom)
    d.x("xdotool", "key", "Return")
    d.wait_for(lambda: d.map_state(menu[0]) != "IsViewable", "the grid's menu to close")


def message(d):
    """The tray icon's message: a shown window of the program other than the main window."""
    return dt.popup_menu(d)


def case_tray(d):
    start(d)
    tick(d, 2)
    settled = d.requests()
    d.wait_for(lambda: d.requests() > settled + 2, "a refresh while the server is full")
    if message(d):
        raise Failure("a message while the watched server is still full")
    freed_at = free_a_slot(d)
    balloon = d.wait_for(lambda: message(d), "the tray's message that a slot is free")
    delay = time.monotonic() - freed_at
    time.sleep(0.5)
    d.shot("slot-free-message")
    tx, ty, tw, th = d.geometry(d.trayer)
    _, bx, by, bw, bh = balloon
    if bx + bw < tx - 40 or by > ty + th + 40:
        raise Failure("the message at %r is far from the tray at %r" % ((bx, by, bw, bh),
                                                                       (tx, ty, tw, th)))
    print("ok: the tray's message came %.1f s after the slot freed: %s" % (delay, (balloon,)))
    if launches(d):
        raise Failure("a join before the message was clicked: %r" % launches(d))
    _, bx, by, bw, bh = balloon
    d.x("xdotool", "mousemove", str(bx + bw // 2), str(by + bh // 2))
    d.x("xdotool", "click", "1")
    joined = d.wait_for(lambda: launches(d), "a click on the message to join the server")
    if joined != ["127.0.0.2:27015"]:
        raise Failure("the click joined %r" % joined)
    print("ok: a click on the message joined", joined[0])
    # The join took the window into the tray, where no refreshes run: brought back, it
    # refreshes again, and the server with room brings no second message.
    d.wait_for(lambda: not message(d), "the message to go")
    icon = d.wait_for(lambda: dt.tray_icon(d, set()), "the icon in the tray after the join")
    dt.click_icon(d, icon, 1, repeat=2)
    d.wait_for(lambda: d.map_state(d.window) == "IsViewable", "the window to come back")
    seen = d.requests()
    d.wait_for(lambda: d.requests() > seen + 4, "two more refreshes")
    if message(d):
        d.shot("second-message")
        raise Failure("the free slot was told of twice")
    if launches(d) != joined:
        raise Failure("joined again: %r" % launches(d))
    print("ok: told once")


def case_join(d):
    start(d)
    tick(d, 1)
    settled = d.requests()
    d.wait_for(lambda: d.requests() > settled + 2, "a refresh while the server is full")
    if launches(d):
        raise Failure("a join while the server is full: %r" % launches(d))
    freed_at = free_a_slot(d)
    joined = d.wait_for(lambda: launches(d), "the join at once")
    print("ok: joined at once %.1f s after the slot freed: %r"
          % (time.monotonic() - freed_at, joined))
    d.shot("joined-at-once")
    if joined != ["127.0.0.2:27015"]:
        raise Failure("joined %r" % joined)


def demands_attention(d):
    return "_NET_WM_STATE_DEMANDS_ATTENTION" in d.x("xprop", "-id", d.window, "_NET_WM_STATE",
                                                     check=False)


def case_no_tray(d):
    start(d, tray=False)
    tick(d, 2)
    # The window refreshes while it is shown; another program's window is the active one,
    # so the window manager's attention is what tells.
    x, y, w, h = d.geometry(d.window)
    d.start("xlogo", ["xlogo", "-geometry", "%dx%d+%d+%d" % (w, h, x, y + 60)])
    other = d.wait_for(lambda: d.find_window("xlogo"), "the other window")
    d.x("xdotool", "windowactivate", "--sync", other, check=False)
    settled = d.requests()
    d.wait_for(lambda: d.requests() > settled + 2, "a refresh while the server is full")
    if demands_attention(d):
        raise Failure("the window asks for attention while the server is still full")
    freed_at = free_a_slot(d)
    d.wait_for(lambda: demands_attention(d), "the window to ask for attention")
    print("ok: the window asks for attention %.1f s after the slot freed"
          % (time.monotonic() - freed_at))
    d.shot("no-tray-attention")
    if message(d):
        raise Failure("a message window with no tray to carry it")


# The cycle's resting interval: the tray's watch asks its servers once in each.
RESTING = 5.0
# The tints of a watched row and of a row whose news the user has not looked at.
WATCHED_TINT = (0xF4, 0xE7, 0xB0)
NEWS_TINT = (0xB8, 0xE6, 0xB8)


def server_requests(d, address):
    """The datagrams the fake server at `address` has received."""
    d.requests()  # the stats file written afresh
    try:
        with open(d.stats) as f:
            servers = json.load(f).get("servers", [])
    except (OSError, ValueError):
        return 0
    return next((s["received"] for s in servers if s["address"] == address), 0)


def wait_until_resting(d, count):
    """Minimised during its first stages, the cycle ticks on until its longest interval;
    it rests once `count` (the requests it makes) stands still for a whole interval."""
    last = count()
    quiet_since = time.monotonic()
    deadline = quiet_since + 40
    while time.monotonic() - quiet_since < RESTING + 2:
        if time.monotonic() > deadline:
            raise Failure("the cycle never came to rest in the tray")
        time.sleep(1)
        now = count()
        if now != last:
            last, quiet_since = now, time.monotonic()


def both_rows(d):
    """The screen x of the window and the y of the Scanner grid's two rows."""
    x, y, w, h = d.geometry(d.window)
    rows = d.wait_for(lambda: len(dt.grid_rows(d, x, y, h)) == 2 and dt.grid_rows(d, x, y, h),
                      "the Scanner grid to show the two servers")
    return x, rows


def row_has(d, y, colour):
    """Whether the row at screen y shows `colour` in its name and map cells."""
    x, _, w, _ = d.geometry(d.window)
    image = d.screen()
    return any(d.pixel(image, xx, y + dy) == colour
               for xx in range(x + 240, min(x + w - 20, x + 560), 4) for dy in (-5, 5))


def case_in_tray(d):
    start(d, auto_scan=False)
    tick(d, 2)
    x, rows = both_rows(d)
    # The other row selected: the watched one shows its mark.
    d.x("xdotool", "mousemove", str(x + 60), str(rows[1]))
    d.x("xdotool", "click", "1")
    d.wait_for(lambda: row_has(d, rows[0], WATCHED_TINT), "the watched row's mark")
    d.shot("watched-mark")
    print("ok: the watched row is marked")

    watched, other = "127.0.0.2:27015", "127.0.0.3:27015"
    dt.minimise_to_tray(d)
    wait_until_resting(d, lambda: server_requests(d, other))
    w0, o0 = server_requests(d, watched), server_requests(d, other)
    time.sleep(2 * RESTING + 1)
    w1, o1 = server_requests(d, watched), server_requests(d, other)
    if w1 < w0 + 4:
        raise Failure("the watched server was asked %d times in two resting intervals in the tray"
                      % (w1 - w0))
    if o1 != o0:
        raise Failure("a server not watched was asked in the tray (%d requests)" % (o1 - o0))
    print("ok: in the tray the watched server got %d requests in %.0f s, the other none"
          % (w1 - w0, 2 * RESTING + 1))

    freed_at = free_a_slot(d)
    balloon = d.wait_for(lambda: message(d), "the tray's message that a slot is free",
                         timeout=2 * RESTING + 5)
    delay = time.monotonic() - freed_at
    time.sleep(0.5)
    d.shot("in-tray-news")
    if delay > 2 * RESTING + 1:
        raise Failure("the news came %.1f s after the slot freed" % delay)
    if server_requests(d, other) != 0:
        raise Failure("a server not watched was asked in the tray")
    print("ok: the news came in the tray %.1f s after the slot freed: %s" % (delay, (balloon,)))

    # The message goes; the row's mark stays until the user looks.
    d.wait_for(lambda: not message(d), "the message to go", timeout=20)
    icon = d.wait_for(lambda: dt.tray_icon(d, set()), "the icon in the tray")
    dt.click_icon(d, icon, 1, repeat=2)
    d.wait_for(lambda: d.map_state(d.window) == "IsViewable", "the window to come back")
    x, rows = both_rows(d)
    d.wait_for(lambda: row_has(d, rows[0], NEWS_TINT), "the free row's mark after the message")
    d.shot("free-now-mark")
    print("ok: the row keeps its free-now mark after the message")
    # Selected, the news is seen: the mark is gone when the selection moves on.
    for row in (rows[0], rows[1]):
        d.x("xdotool", "mousemove", str(x + 60), str(row))
        d.x("xdotool", "click", "1")
        time.sleep(0.3)
    d.wait_for(lambda: not row_has(d, rows[0], NEWS_TINT) and not row_has(d, rows[0], WATCHED_TINT),
               "the mark to go once the row was selected")
    print("ok: selecting the row takes its mark away")
    if launches(d):
        raise Failure("a join with no click: %r" % launches(d))


def case_hostile_tray(d):
    """A watched server whose name is markup (one that, read as a picture, reads /dev/zero):
    the tray icon's tip naming it and the message of its free slot are text of a line or
    two, and the window, its address space capped, neither grows nor stops answering."""
    start(d, auto_scan=False, name='<img src="/dev/zero">&<b>x', address_space=4 << 30)
    tick(d, 2)
    icon = dt.minimise_to_tray(d)
    before = dt.process_usage(d.vistral.pid)
    _, ix, iy, iw, ih = icon
    d.x("xdotool", "mousemove", str(ix + iw // 2), str(iy + ih // 2))
    tip = d.wait_for(lambda: message(d), "the tray icon's tip", timeout=10.0)
    d.shot("hostile-tray-tip")
    if tip[4] > 60:
        raise Failure("the tray's tip is %d pixels high: not a line or two of text" % tip[4])
    d.x("xdotool", "mousemove", "10", "700")
    d.wait_for(lambda: not message(d), "the tip to go", timeout=10.0)
    free_a_slot(d)
    balloon = d.wait_for(lambda: message(d), "the tray's message", timeout=2 * RESTING + 5)
    d.shot("hostile-tray-message")
    if balloon[4] > 120:
        raise Failure("the message is %d pixels high: not a few lines of text" % balloon[4])
    after = dt.process_usage(d.vistral.pid)
    grown, spent = (after[0] - before[0]) / 1024, after[1] - before[1]
    if grown > 100 or spent > 5:
        raise Failure("the tip and the message grew the window by %.0f MB and took %.1f s of its "
                      "CPU" % (grown, spent))
    dt.click_icon(d, icon, 1, repeat=2)
    d.wait_for(lambda: d.map_state(d.window) == "IsViewable", "the window to come back")
    print("ok: the tip (%d px) and the message (%d px) of a markup name are text; the window grew "
          "%.1f MB, spent %.2f s and came back" % (tip[4], balloon[4], grown, spent))


def case_tray_quiet(d):
    start(d, auto_scan=False)
    dt.minimise_to_tray(d)
    wait_until_resting(d, d.requests)
    before = d.requests()
    time.sleep(2 * RESTING + 2)
    if d.requests() != before:
        raise Failure("%d requests in the tray with nothing watched" % (d.requests() - before))
    print("ok: nothing sent in the tray for %.0f s with nothing watched" % (2 * RESTING + 2))


def main():
    return dt.run("slot", {"tray": case_tray, "join": case_join, "no-tray": case_no_tray,
                           "in-tray": case_in_tray, "tray-quiet": case_tray_quiet,
                           "hostile-tray": case_hostile_tray},
                  sys.argv, tools=())


if __name__ == "__main__":
    sys.exit(main())
