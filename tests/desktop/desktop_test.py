#!/usr/bin/env python3
"""The real program on a real X desktop: Xvfb, openbox and the trayer tray host.

    desktop_test.py VISTRAL FAKEHLDS HOSTILE FAKE_WINE_DIR CASE

CASE is one of: tray, tray-exit, about, launch, close-under-flood, huge-entry. Every process
started here is stopped by
its PID at the end, whatever happens. Conditions are polled with generous
timeouts, as the machine may be slow; nothing is timed. On a failure the
screenshots taken so far stay in the kept temporary folder.
"""

import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import re
import tempfile
import time
import zlib

TIMEOUT = 30.0
# Gives the program lock folders of its own, so that it never meets another
# run's instance, which would end it at once.
PRIVATE_LOCK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                            "private-instance-lock")
TITLE = "Vistral v4.0"
STRIP = (0x1B, 0x17, 0x3C)
FACE = (0xE0, 0xE2, 0xEB)

FAKE_CONFIG = """\
server 127.0.0.2:27015 goldsrc
name Dust Arena
map de_dust2
player 5 alice

server 127.0.0.3:27015 goldsrc
name Aztec Nights
map de_aztec

server 127.0.0.5:27015 source
name Source Office
map cs_office
"""

SETTINGS = """\
[settings]
ip1=127
ip2=0
subF=0
subT=0
compF=1
compT=6
AutoS=1
Rus=0
conf=0
CDRun=0
"""


WATCH_LIST = ["127.0.0.2:27015", "127.0.0.5:27015"]


class Failure(Exception):
    pass


class Desktop:
    def __init__(self, vistral, fakehlds, hostile, tmp):
        self.vistral_path = vistral
        self.fakehlds_path = fakehlds
        self.hostile_path = hostile
        self.tmp = tmp
        self.procs = []  # (name, Popen), stopped in reverse order
        self.shots = 0
        self.env = dict(os.environ)
        self.vistral = None
        self.fake = None
        self.stats = os.path.join(tmp, "stats.json")

    # --- processes ---------------------------------------------------------

    def start(self, name, argv, env=None, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        proc = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                **kw)
        self.procs.append((name, proc))
        return proc

    def stop_all(self):
        for _, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    def x(self, *argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=60)
        if check and r.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(argv), r.stderr.strip()))
        return r.stdout

    # --- the desktop -------------------------------------------------------

    def start_x(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                            "-screen", "0", "1024x768x24"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Failure("Xvfb did not tell its display number")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended before it was ready")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # No session bus: the tray icon is embedded by the XEmbed tray protocol.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.start("openbox", ["openbox"])
        self.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK" in self.x("xprop", "-root", check=False),
                      "openbox to manage the screen")
        self.trayer = self.start_trayer()

    def start_trayer(self):
        """trayer and its window. A trayer that ends before showing it, or that never maps
        it (seen on a loaded machine), is stopped and started again, up to three times."""
        for attempt in (1, 2, 3):
            proc = self.start("trayer", ["trayer", "--edge", "top", "--align", "right",
                                         "--widthtype", "pixel", "--width", "100", "--height",
                                         "24", "--SetDockType", "true", "--transparent", "false"])
            try:
                return self.wait_for(lambda: self.find_trayer(proc), "trayer's window",
                                     timeout=10.0 if attempt < 3 else TIMEOUT)
            except Failure as e:
                if attempt == 3:
                    hidden = self.x("xdotool", "search", "--class", "trayer", check=False).split()
                    raise Failure("%s (trayer %s; its windows, shown or not: %s)"
                                  % (e, "running" if proc.poll() is None
                                     else "ended with status %s" % proc.returncode, hidden))
                if proc.poll() is None:
                    proc.terminate()
                    proc.wait(10)

    def find_trayer(self, proc):
        if proc.poll() is not None:
            raise Failure("trayer ended with status %s" % proc.returncode)
        ids = self.x("xdotool", "search", "--onlyvisible", "--class", "trayer",
                     check=False).split()
        return ids[0] if ids else None

    def start_fake(self, config=FAKE_CONFIG):
        cfg = os.path.join(self.tmp, "fake.cfg")
        with open(cfg, "w") as f:
            f.write(config)
        ready = os.path.join(self.tmp, "ready")
        self.fake = self.start("fakehlds", [self.fakehlds_path, "--ready", ready, "--stats",
                                            self.stats, cfg])
        self.wait_for(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0,
                      "fakehlds to be ready")

    def start_hostile(self, mode, address, *options):
        """A hostile responder; it prints "ready" once bound, and its counts at its end."""
        proc = self.start("hostile", [self.hostile_path, mode, address] + list(options))
        log = os.path.join(self.tmp, "hostile.log")
        self.wait_for(lambda: "ready" in open(log).read(), "the hostile responder to be ready")
        return proc

    def start_vistral(self, extra_settings="", path_first=None, watch_list=None, settings=None,
                      address_space=None):
        config = os.path.join(self.tmp, "config", "Vistral")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "settings.conf"), "w") as f:
            f.write((settings or SETTINGS) + extra_settings)
        self.work = os.path.join(self.tmp, "work")
        os.makedirs(self.work)
        with open(os.path.join(self.work, "servers.scn"), "w") as f:
            f.write("".join(a + "\n" for a in (watch_list or WATCH_LIST)))
        env = dict(self.env)
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["XDG_RUNTIME_DIR"] = self.tmp
        if path_first:
            env["PATH"] = path_first + os.pathsep + env.get("PATH", "")
        # A cap on its address space, where a fault could make it take all memory.
        cap = ["prlimit", "--as=%d" % address_space] if address_space else []
        self.vistral = self.start("vistral", [PRIVATE_LOCK] + cap + [self.vistral_path], env=env,
                                  cwd=self.work)
        self.window = self.wait_for(lambda: self.find_window(TITLE), "the main window")
        # Clicks land where they should only once openbox has framed and placed the window.
        self.wait_for(lambda: "=" in self.x("xprop", "-id", self.window, "_NET_FRAME_EXTENTS",
                                            check=False), "openbox to frame the main window")
        self.wait_for(self.settled, "the main window to settle")
        self.shot("started")

    def settled(self):
        before = self.geometry(self.window)
        time.sleep(0.5)
        return self.geometry(self.window) == before

    def act_until(self, action, probe, what, every=5.0):
        """Does action, and again every `every` seconds, until probe holds."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            action()
            try:
                return self.wait_for(probe, what, timeout=every)
            except Failure:
                if self.vistral is not None and self.vistral.poll() is not None:
                    raise
        self.shot("timeout")
        raise Failure("timed out waiting for " + what)

    def find_window(self, name, visible=True):
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name",
                                                                                  "^%s$" % name]
        ids = self.x(*argv, check=False).split()
        return ids[0] if ids else None

    # --- looking -----------------------------------------------------------

    def wait_for(self, probe, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            if self.vistral is not None and self.vistral.poll() is not None and \
                    not what.startswith("vistral to end"):
                raise Failure("vistral ended (status %s) while waiting for %s"
                              % (self.vistral.returncode, what))
            value = probe()
            if value:
                return value
            if time.monotonic() > deadline:
                self.shot("timeout")
                raise Failure("timed out waiting for " + what)
            time.sleep(0.2)

    def map_state(self, wid):
        for line in self.x("xwininfo", "-id", wid, check=False).splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return "gone"

    def geometry(self, wid):
        info = {}
        for line in self.x("xwininfo", "-id", wid).splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    info[key] = int(line.split(":", 1)[1])
        return (info["Absolute upper-left X"], info["Absolute upper-left Y"], info["Width"],
                info["Height"])

    def descendants(self, wid):
        """Mapped descendant windows of wid with their absolute geometry."""
        out = self.x("xwininfo", "-tree", "-id", wid, check=False)
        found = []
        for line in out.splitlines():
            line = line.strip()
            if not line.startswith("0x"):
                continue
            wid2 = line.split()[0]
            # "...  16x16+0+0  +900+4"
            parts = line.split()
            if len(parts) >= 2 and parts[-1].startswith("+"):
                size = parts[-2].split("+")[0]
                w, h = (int(v) for v in size.split("x"))
                x, y = (int(v) for v in parts[-1][1:].split("+"))
                if self.map_state(wid2) == "IsViewable":
                    found.append((wid2, x, y, w, h))
        return found

    def screen(self):
        """The root window's pixels: (width, height, rgb bytes)."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                              check=True, timeout=60).stdout
        return parse_xwd(data)

    def pixel(self, image, x, y):
        w, _, rgb = image
        i = (y * w + x) * 3
        return tuple(rgb[i:i + 3])

    def shot(self, label, wid=None):
        """The screen, or one window of it (a popup menu, which the root's pixels may not
        hold), as the next numbered PNG."""
        self.shots += 1
        try:
            w, h, rgb = self.screen() if wid is None else parse_xwd(subprocess.run(
                ["xwd", "-id", wid, "-silent"], env=self.env, capture_output=True, check=True,
                timeout=60).stdout)
            write_png(os.path.join(self.tmp, "%02d-%s.png" % (self.shots, label)), w, h, rgb)
        except Exception as e:  # a screenshot must never hide the real failure
            print("screenshot %s failed: %s" % (label, e))

    def requests(self):
        # The count fakehlds writes on SIGUSR1: waited for, not guessed, since
        # a stale file read on a loaded machine counts requests as made later.
        try:
            before = os.stat(self.stats).st_mtime_ns
        except OSError:
            before = None
        self.fake.send_signal(signal.SIGUSR1)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            time.sleep(0.05)
            try:
                if os.stat(self.stats).st_mtime_ns != before:
                    break
            except OSError:
                pass
        time.sleep(0.05)  # the rewrite finished
        try:
            with open(self.stats) as f:
                text = f.read()
        except OSError:
            return 0
        try:
            return json.loads(text)["received"]
        except (ValueError, KeyError):
            return 0


def parse_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height, _, byte_order, _, _, _, bpp, bpl = fields[:13]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    offset = header_size + ncolors * 12
    if bpp not in (24, 32) or any(m not in (0xFF, 0xFF00, 0xFF0000)
                                  for m in (red_mask, green_mask, blue_mask)):
        raise Failure("xwd gave an unexpected pixel format (%d bits)" % bpp)
    n = bpp // 8

    def byte_of(mask):
        index = ((mask & -mask).bit_length() - 1) // 8
        return index if byte_order == 0 else n - 1 - index

    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[offset + y * bpl:offset + y * bpl + width * n]
        base = y * width * 3
        for channel, mask in enumerate((red_mask, green_mask, blue_mask)):
            rgb[base + channel:base + width * 3:3] = row[byte_of(mask)::n]
    return width, height, bytes(rgb)


def write_png(path, w, h, rgb):
    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# --- the cases -----------------------------------------------------------------


def tray_icon(d, before):
    """The icon newly embedded in trayer, once it lies inside trayer's window and stays put."""
    tx, ty, tw, th = d.geometry(d.trayer)

    def placed():
        return [c for c in d.descendants(d.trayer)
                if c[0] not in before and c[3] >= 8 and c[4] >= 8 and tx <= c[1]
                and c[1] + c[3] <= tx + tw and ty <= c[2] and c[2] + c[4] <= ty + th]

    # The tray's socket window holds the program's own icon window.
    first = placed()
    if not first:
        return None
    time.sleep(0.5)
    return first[-1] if placed() == first else None


def minimise_to_tray(d):
    before = {c[0] for c in d.descendants(d.trayer)}
    d.x("xdotool", "windowminimize", d.window)
    d.wait_for(lambda: d.map_state(d.window) != "IsViewable",
               "the main window to leave the screen after the minimise")
    icon = d.wait_for(lambda: tray_icon(d, before), "an icon embedded in trayer")
    d.shot("in-tray")
    return icon


def click_icon(d, icon, button, repeat=1):
    _, x, y, w, h = icon
    d.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    d.x("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))


def popup_menu(d):
    """The open popup menu: a visible window of the program other than the main window and
    the tray icon, as (id, x, y, width, height)."""
    ids = d.x("xdotool", "search", "--onlyvisible", "--class", "vistral", check=False).split()
    for wid in ids:
        if wid == d.window:
            continue
        try:
            geometry = d.geometry(wid)
        except Failure:
            continue
        if geometry[2] > 40 and geometry[3] > 16:
            return (wid,) + geometry
    return None


def case_tray(d):
    d.start_fake()
    d.start_vistral()
    d.wait_for(lambda: d.requests() > 0, "the first scan pass to reach the fake servers")

    # The Scanner grid's own right-click menu, while the window is shown, has no Exit.
    grid_menu = open_grid_menu(d)

    # 1. Minimise: the window leaves the screen and an icon sits in the tray.
    icon = minimise_to_tray(d)
    print("ok: minimise hides the window and embeds an icon in the tray", icon)

    # 2. A double click brings the window back and starts a pass at once.
    settled = d.requests()
    time.sleep(1.0)
    settled = max(settled, d.requests())
    click_icon(d, icon, 1, repeat=2)
    d.wait_for(lambda: d.map_state(d.window) == "IsViewable",
               "the main window to come back after a double click on the icon")
    d.shot("restored")
    d.wait_for(lambda: d.requests() > settled, "a scan pass after the restore")
    print("ok: a double click restores the window and a pass starts")

    # 3. Minimise again: the tray's right-click menu is the grid's with Exit at the bottom.
    menu = tray_menu(d, grid_menu)
    d.x("xdotool", "key", "Escape")
    d.wait_for(lambda: d.map_state(menu[0]) != "IsViewable", "the tray's menu to close")
    print("ok: the tray's menu has one item more than the grid's")

    # 4. A single click on the icon shows the balloon.
    icon = tray_icon(d, set()) or d.wait_for(lambda: tray_icon(d, set()), "the tray icon")
    click_icon(d, icon, 1)
    balloon = d.wait_for(lambda: popup_menu(d), "the balloon after a single click on the icon")
    time.sleep(0.5)
    d.shot("balloon")
    print("ok: a single click shows a balloon", balloon)


def tray_menu(d, grid_menu):
    icon = minimise_to_tray(d)
    click_icon(d, icon, 3)
    menu = d.wait_for(lambda: popup_menu(d), "the tray's popup menu")
    time.sleep(0.5)
    d.shot("tray-menu")
    # Same menu with one more item (and its separator) at the bottom: Exit.
    if menu[4] <= grid_menu[4] + 10:
        raise Failure("the tray's menu (%d px high) is no taller than the grid's (%d px): "
                      "no Exit in the tray" % (menu[4], grid_menu[4]))
    return menu


def open_grid_menu(d):
    x, y, w, h = d.geometry(d.window)
    rows = d.wait_for(lambda: grid_rows(d, x, y, h), "rows in the Scanner grid")
    d.x("xdotool", "mousemove", str(x + 60), str(rows[0]))
    d.x("xdotool", "click", "3")
    menu = d.wait_for(lambda: popup_menu(d), "the grid's popup menu")
    time.sleep(0.5)
    d.shot("grid-menu")
    d.x("xdotool", "key", "Escape")
    d.wait_for(lambda: d.map_state(menu[0]) != "IsViewable", "the grid's menu to close")
    return menu


def case_tray_exit(d):
    d.start_fake()
    d.start_vistral()
    _, mx, my, mw, mh = tray_menu(d, open_grid_menu(d))
    d.x("xdotool", "mousemove", str(mx + mw // 2), str(my + mh - 12))
    d.x("xdotool", "click", "1")
    d.wait_for(lambda: d.vistral.poll() is not None, "vistral to end after Exit in the tray")
    if d.vistral.returncode != 0:
        raise Failure("Exit ended vistral with status %d" % d.vistral.returncode)
    with open(os.path.join(d.work, "servers.scn")) as f:
        entries = f.read().split()
    if entries != WATCH_LIST:
        raise Failure("servers.scn after Exit holds %r" % entries)
    print("ok: Exit in the tray's menu ends the program with status 0, the watch list kept")


def case_close_under_flood(d):
    """A host in the swept range answers the first query with an endless stream of
    rows naming ever new addresses; closing the window still ends the program."""
    d.start_fake()
    hostile = d.start_hostile("flood", "127.0.0.4:27015", "--count", "100000000", "--seconds",
                              "120")
    d.start_vistral()
    x, y, _, h = d.geometry(d.window)
    d.wait_for(lambda: len(grid_rows(d, x, y, h)) >= 4, "the servers' rows")
    # The flood started with the first pass's query; let it run through a few
    # refreshes. Its rows name other hosts: the grid still shows one row for it,
    # under its own address.
    time.sleep(5)
    if hostile.poll() is not None:
        raise Failure("the flood ended before the window was closed")
    d.shot("flooded")
    rows = len(grid_rows(d, x, y, h))
    if rows != 4:
        raise Failure("the grid shows %d rows under the flood, not the 4 servers" % rows)
    d.x("xdotool", "windowactivate", "--sync", d.window)
    closed = time.monotonic()
    d.x("xdotool", "key", "--window", d.window, "alt+F4")
    # Closing ends the program at once whatever arrives; the bound is far above
    # that, and far below the tens of seconds a backlog of flood rows once took.
    d.wait_for(lambda: d.vistral.poll() is not None, "vistral to end after its window closed",
               timeout=10.0)
    took = time.monotonic() - closed
    if d.vistral.returncode != 0:
        raise Failure("closing the window ended vistral with status %d" % d.vistral.returncode)
    if hostile.poll() is not None:
        raise Failure("the flood had ended before vistral did")
    hostile.terminate()
    hostile.wait(10)
    with open(os.path.join(d.tmp, "hostile.log")) as f:
        counts = f.read().split()
    sent = int(counts[counts.index("sent") + 1])
    if sent < 10000:
        raise Failure("the flood sent only %d datagrams" % sent)
    with open(os.path.join(d.work, "servers.scn")) as f:
        entries = f.read().split()
    if entries != WATCH_LIST:
        raise Failure("servers.scn after closing holds %r" % entries)
    print("ok: vistral ended %.2f s after alt+F4 with the flood running (%d datagrams sent),"
          " the watch list kept" % (took, sent))


def case_huge_entry(d):
    """A 10 MB line in the watch list: the Monitor tab shows its row (cut, so its
    painting stays short), the window keeps answering, and closing it ends the
    program with the entry written back whole."""
    d.start_fake()
    huge = "h" * (10 * 1024 * 1024)
    entries = ["127.0.0.2:27015", huge, "127.0.0.5:27015"]
    d.start_vistral(watch_list=entries)
    x, y, _, h = d.geometry(d.window)
    d.wait_for(lambda: len(grid_rows(d, x, y, h)) == 3, "the Scanner grid's three servers")
    d.x("xdotool", "windowactivate", "--sync", d.window)
    d.x("xdotool", "key", "--window", d.window, "ctrl+Tab")
    # The Monitor grid: the first entry's server row with its pictures, then the
    # huge entry's row, which has none. Painting the whole entry once kept the
    # window from showing them for 25 s of CPU; the bound is far above a
    # refresh and far below that.
    d.wait_for(lambda: len(grid_rows(d, x, y, h)) == 1, "the Monitor grid's rows",
               timeout=10.0)
    d.shot("monitor")
    closed = time.monotonic()
    d.x("xdotool", "key", "--window", d.window, "alt+F4")
    d.wait_for(lambda: d.vistral.poll() is not None, "vistral to end after its window closed",
               timeout=10.0)
    took = time.monotonic() - closed
    if d.vistral.returncode != 0:
        raise Failure("closing the window ended vistral with status %d" % d.vistral.returncode)
    with open(os.path.join(d.work, "servers.scn")) as f:
        kept = f.read().split()
    if kept != entries:
        raise Failure("servers.scn after closing holds %d entries of %r bytes"
                      % (len(kept), [len(e) for e in kept]))
    print("ok: the Monitor tab showed the 10 MB entry's row and vistral ended %.2f s after alt+F4,"
          " the entry kept whole" % took)


HOSTILE_NAMES = [
    '<img src="/dev/zero">',
    '<h1>BIG</h1><img src="%(picture)s">',
    '<a href="http://127.0.0.1/">click</a> &amp; <b>bold</b>',
    "<table><tr><td>" * 17 + "deep",
]


def process_usage(pid):
    """(resident kB, CPU seconds) of a process."""
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return rss, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def case_hostile_tips(d):
    """Servers whose names are markup, hovered where their cut name shows its tip: each tip is
    one line of text (no heading, picture or table), and the window neither grows nor spends
    its time on it (a name reading /dev/zero as a picture once took 1.9 GB in 2 s)."""
    picture = os.path.join(d.tmp, "picture.png")
    write_png(picture, 64, 64, bytes([200, 0, 0]) * (64 * 64))
    config = ""
    for i, name in enumerate(HOSTILE_NAMES):
        config += "server 127.0.0.%d:27015 goldsrc\nname %s %s\nmap de_dust2\n\n" % (
            i + 2, name % {"picture": picture} if "%(" in name else name, "W" * 40)
    cfg = os.path.join(d.tmp, "hostile-names.cfg")
    with open(cfg, "w") as f:
        f.write(config)
    ready = os.path.join(d.tmp, "ready")
    d.fake = d.start("fakehlds", [d.fakehlds_path, "--ready", ready, "--stats", d.stats, cfg])
    d.wait_for(lambda: os.path.exists(ready) and os.path.getsize(ready) > 0, "fakehlds")
    d.start_vistral(watch_list=["127.0.0.2:27015"], address_space=4 << 30)
    x, y, _, h = d.geometry(d.window)
    rows = d.wait_for(lambda: len(grid_rows(d, x, y, h)) == len(HOSTILE_NAMES) and
                      grid_rows(d, x, y, h), "the Scanner grid's hostile servers")
    before = process_usage(d.vistral.pid)
    for n, row in enumerate(rows):
        # The server name's column starts 213 pixels into the grid.
        d.x("xdotool", "mousemove", str(x + 330), str(row))
        tip = d.wait_for(lambda: popup_menu(d), "the tip of row %d" % n, timeout=10.0)
        d.shot("tip-%d" % n)
        if tip[4] > 30:
            raise Failure("the tip of %r is %d pixels high: not one line of text"
                          % (HOSTILE_NAMES[n], tip[4]))
        d.x("xdotool", "mousemove", str(x + 5), str(y + h - 5))
        d.wait_for(lambda: popup_menu(d) is None, "the tip of row %d to go" % n, timeout=10.0)
    after = process_usage(d.vistral.pid)
    grown, spent = (after[0] - before[0]) / 1024, after[1] - before[1]
    # Far above what drawing four tips costs, far below what one picture of /dev/zero did.
    if grown > 100 or spent > 5:
        raise Failure("the hovers grew the window by %.0f MB and took %.1f s of its CPU"
                      % (grown, spent))
    print("ok: %d markup names showed one-line tips; the window grew %.1f MB and spent %.2f s"
          % (len(rows), grown, spent))


def case_recent(d):
    """The servers joined before, in File > Recent servers: a name that is markup and holds
    an '&' shows as typed, one line each. Menus are captured window by window: the root's
    pixels hold them black under Xvfb."""
    config = os.path.join(d.tmp, "config", "Vistral")
    os.makedirs(config)
    with open(os.path.join(config, "history.txt"), "w") as f:
        f.write("1800000000\t127.0.0.2:27015\tCounter-Strike\tde_dust2\t<b>Big</b> & <i>bold</i>\n"
                "1700000000\t127.0.0.5:27015\tHalf-Life\tcrossfire\tQuiet Room\n")
    d.start_vistral()
    x, y, _, _ = d.geometry(d.window)
    # The File menu, the menu bar's first item.
    d.x("xdotool", "mousemove", str(x + 20), str(y + 10), "click", "1")
    menu = d.wait_for(lambda: popup_menu(d), "the File menu", timeout=10.0)
    # Recent servers is its fifth item, under Find player.
    d.x("xdotool", "mousemove", str(menu[1] + 40), str(menu[2] + 4 * 23 + 10))
    time.sleep(1.0)
    ids = d.x("xdotool", "search", "--onlyvisible", "--class", "vistral", check=False).split()
    popups = [(w,) + d.geometry(w) for w in ids if w != d.window]
    popups = [g for g in popups if g[3] > 40 and g[4] > 16 and g[1] > menu[1] + 20]
    if not popups:
        raise Failure("no Recent servers submenu opened beside the File menu")
    d.shot("file-menu", menu[0])
    d.shot("recent-servers", popups[0][0])
    sub = popups[0][1:]
    # Two entries, a separator, "Add to watch list" and "Clear history": a line each.
    if not 4 * 18 <= sub[3] <= 4 * 30 + 20:
        raise Failure("the Recent servers menu is %d pixels high: not four lines" % sub[3])
    print("ok: Recent servers opened, %d x %d pixels: four lines" % (sub[2], sub[3]))


def frame_extents(d, wid):
    """(left, right, top, bottom) of the window manager's frame around wid."""
    out = d.x("xprop", "-id", wid, "_NET_FRAME_EXTENTS")
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def case_outer_height(d):
    """The first start's main window is 230 high and its details window 420, each from the top
    of its title bar to its bottom edge, and those are the heights saved at the close, so the
    next start opens at the same sizes and no window grows by its frame."""
    d.start_fake()
    d.start_vistral()
    x, y, _, h = d.geometry(d.window)
    rows = d.wait_for(lambda: grid_rows(d, x, y, h), "the Scanner grid's servers")
    details = open_details(d, x, rows[0])
    seen = []
    for name, wid, outer in (("Height", d.window, 230), ("PHeight", details, 420)):
        _, _, top, bottom = frame_extents(d, wid)
        inside = d.geometry(wid)[3]
        if top == 0:
            raise Failure("openbox drew no title bar over %s" % name)
        if inside + top + bottom != outer:
            raise Failure("the %s window is %d high inside and %d with its frame, not %d"
                          % (name, inside, inside + top + bottom, outer))
        seen.append("%s=%d" % (name, outer))
    # The window may be gone before xdotool sends the keys' release, which it then reports.
    d.x("xdotool", "key", "--window", d.window, "alt+F4", check=False)
    d.wait_for(lambda: d.vistral.poll() is not None, "vistral to end after its window closed")
    with open(os.path.join(d.tmp, "config", "Vistral", "settings.conf")) as f:
        saved = sorted(line.strip() for line in f if line.startswith(("Height=", "PHeight=")))
    if saved != sorted(seen):
        raise Failure("the close saved %r, not %r" % (saved, seen))
    print("ok: outer heights and saved %s" % " ".join(seen))


def case_panel(d):
    """A stored place inside the strip a panel keeps for itself (trayer's strut along the top
    edge) is held to the screen's free area: the window's frame starts below the panel."""
    # trayer's own strut is not taken by openbox here; the panel's strip is set on its
    # window as a panel sets it: the top 24 pixels along the whole width.
    d.x("xprop", "-id", d.trayer, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
        "_NET_WM_STRUT_PARTIAL", "0,0,24,0,0,0,0,0,0,1023,0,0")
    d.x("xprop", "-id", d.trayer, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT",
        "0,0,24,0")

    def workarea_top():
        return int(d.x("xprop", "-root", "_NET_WORKAREA").split("=", 1)[1].split(",")[1])

    free_top = d.wait_for(lambda: workarea_top() > 0 and workarea_top(),
                          "the window manager to keep a strip for trayer (_NET_WORKAREA)")
    d.start_fake()
    d.start_vistral("Left=20\nTop=0\n")
    _, y, _, _ = d.geometry(d.window)
    _, _, top, _ = frame_extents(d, d.window)
    d.shot("panel")
    if y - top < free_top:
        raise Failure("the window's frame starts at y=%d, inside the panel's strip (free from %d)"
                      % (y - top, free_top))
    print("ok: stored Top=0, the frame starts at y=%d below the panel's strip of %d"
          % (y - top, free_top))


def case_about(d):
    d.start_fake()
    d.start_vistral()
    # The "?" menu is the last of the menu bar, its only item About: open the first menu
    # with a click, then step left, which wraps round to "?".
    x, y, w, h = d.geometry(d.window)
    d.x("xdotool", "mousemove", str(x + 26), str(y + 8))
    first = d.act_until(lambda: d.x("xdotool", "click", "1"), lambda: popup_menu(d),
                        "the first menu of the menu bar")
    d.x("xdotool", "mousemove", str(x + 300), str(y + 250))
    last = d.act_until(lambda: d.x("xdotool", "key", "Left"),
                       lambda: (lambda m: m if m and m[1] > first[1] else None)(popup_menu(d)),
                       "the \"?\" menu")
    d.shot("help-menu")
    if last[4] >= first[4]:
        raise Failure("the \"?\" menu is as tall as the first one: not the one-item menu")
    d.x("xdotool", "key", "Down", "Return")
    about = d.wait_for(lambda: about_window(d), "a 407x240 About box")
    wid, ax, ay = about
    # Past the fade-in the strip shows its full colour.
    d.wait_for(lambda: d.pixel(d.screen(), ax + 200, ay + 3) == STRIP,
               "the About box's title strip to show #1B173C")
    image = d.screen()
    d.shot("about")
    inside = d.pixel(image, ax + 200, ay + 3)
    box = {wid, d.x("xwininfo", "-tree", "-id", wid).split("Parent window id: ")[1].split()[0]}
    box = {int(w, 0) for w in box}
    # In a cut-out spot the box neither paints its face nor takes the pointer; on the strip it
    # does both.
    for cx, cy, cut in ((3, 236, True), (403, 236, True), (3, 200, True), (403, 200, True),
                        (200, 3, False), (200, 236, False)):
        colour = d.pixel(image, ax + cx, ay + cy)
        d.x("xdotool", "mousemove", str(ax + cx), str(ay + cy))
        under = int(d.x("xdotool", "getmouselocation", "--shell").split("WINDOW=")[1].split()[0])
        if cut and (near(colour, FACE) or under in box):
            raise Failure("at (%d, %d) of the About box the box paints %r and takes the pointer "
                          "(%s): it is not shaped there" % (cx, cy, colour, under in box))
        if not cut and under not in box:
            raise Failure("at (%d, %d) the About box does not take the pointer" % (cx, cy))
    print("ok: the About box is shaped (strip %r)" % (inside,))
    # "Affirmative." sits at the bottom centre.
    d.x("xdotool", "mousemove", str(ax + 203), str(ay + 240 - 5 - 12))
    d.x("xdotool", "click", "1")
    d.wait_for(lambda: d.map_state(wid) != "IsViewable", "the About box to vanish")
    d.shot("about-gone")
    print("ok: Affirmative. closes the About box")


def near(colour, other):
    return all(abs(a - b) <= 6 for a, b in zip(colour, other))


def about_window(d):
    ids = d.x("xdotool", "search", "--onlyvisible", "--class", "vistral", check=False).split()
    for wid in ids:
        try:
            x, y, w, h = d.geometry(wid)
        except Failure:
            continue
        if (w, h) == (407, 240):
            return wid, x, y
    return None


def case_launch(d, fake_wine_dir):
    d.start_fake()
    hl_dir = os.path.join(d.tmp, "game")
    os.makedirs(hl_dir)
    hl = os.path.join(hl_dir, "hl.exe")
    shutil.copy("/bin/sleep", hl)
    running = d.start("hl.exe", [hl, "300"])
    wine_log = os.path.join(d.tmp, "wine.log")
    d.env["VISTRAL_WINE_LOG"] = wine_log
    d.start_vistral("Path=%s\n" % hl, path_first=fake_wine_dir)
    d.wait_for(lambda: d.requests() > 0, "the scan to reach the fake servers")
    x, y, w, h = d.geometry(d.window)
    # The first row is 127.0.0.2, a GoldSrc server: the grid is sorted by address.
    rows = d.wait_for(lambda: len(grid_rows(d, x, y, h)) == 3 and grid_rows(d, x, y, h),
                      "the Scanner grid to show the three servers")
    d.shot("grid")
    d.x("xdotool", "mousemove", str(x + 60), str(rows[0]))
    d.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1")

    def logged():
        try:
            with open(wine_log) as f:
                return f.read()
        except OSError:
            return None

    text = d.wait_for(lambda: logged(), "the fake wine to record a launch")
    args = text.split("\n")
    d.shot("launched")
    if args[0] != hl or "-game" not in args or "+connect" not in args:
        raise Failure("wine was started with %r" % args)
    address = args[args.index("+connect") + 1]
    if address != "127.0.0.2:27015":
        raise Failure("the launch connects to %r, not the first row's server" % address)
    if args[args.index("-game") + 1] != "cstrike":
        raise Failure("the launch's game folder is %r" % args[args.index("-game") + 1])
    d.wait_for(lambda: running.poll() is not None, "the running hl.exe to be ended")
    # A launch minimises into the tray like the minimise button.
    d.wait_for(lambda: d.map_state(d.window) != "IsViewable", "the window to leave the screen")
    d.wait_for(lambda: tray_icon(d, set()), "the icon in the tray after the launch")
    print("ok: the launch ran wine with %r and ended the running hl.exe" % args)


def stacking(d):
    """The program's client windows from bottom to top, as the window manager stacks them."""
    out = d.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


def open_details(d, x, row_y):
    """Opens Server info from the menu of the row at height row_y (its first item); gives the
    details window once it has settled."""
    d.x("xdotool", "mousemove", str(x + 60), str(row_y))
    d.x("xdotool", "click", "3")
    menu = d.wait_for(lambda: popup_menu(d), "the grid's popup menu")
    d.x("xdotool", "key", "Down", "Return")
    d.wait_for(lambda: d.map_state(menu[0]) != "IsViewable", "the menu to close")
    details = d.wait_for(lambda: (d.x("xdotool", "search", "--onlyvisible", "--name",
                                      "^Server info", check=False).split() or [None])[0],
                         "the details window")
    time.sleep(0.5)
    return details


def case_stacking(d):
    """The details window stays on top; the box a double click then asks with opens above it,
    where the user sees it, not hidden under it."""
    d.start_fake()
    d.start_vistral(settings=SETTINGS.replace("conf=0", "conf=1"))
    x, y, w, h = d.geometry(d.window)
    rows = d.wait_for(lambda: len(grid_rows(d, x, y, h)) == 3 and grid_rows(d, x, y, h),
                      "the Scanner grid to show the three servers")
    details = open_details(d, x, rows[0])
    d.shot("details")
    before = set(d.x("xdotool", "search", "--onlyvisible", "--class", "vistral",
                     check=False).split())
    # Return on the grid joins as a double click does; the details window stays where it
    # opened, over the grid.
    d.x("xdotool", "windowactivate", "--sync", d.window)
    d.x("xdotool", "key", "Return")

    def box():
        now = d.x("xdotool", "search", "--onlyvisible", "--class", "vistral", check=False).split()
        new = [wid for wid in now if wid not in before and d.geometry(wid)[2] > 60]
        return new[0] if new else None

    asked = d.wait_for(box, "the launch's confirmation box")
    time.sleep(0.5)
    d.shot("confirmation")
    order = stacking(d)
    if int(asked) not in order or int(details) not in order:
        raise Failure("the window manager does not list the box (%s) and the details window "
                      "(%s): %r" % (asked, details, order))
    if order.index(int(asked)) < order.index(int(details)):
        raise Failure("the confirmation box is stacked under the details window")
    bx, by, bw, bh = d.geometry(asked)
    for other in order[order.index(int(asked)) + 1:]:
        ox, oy, ow, oh = d.geometry(hex(other))
        if d.map_state(hex(other)) == "IsViewable" and ox < bx + bw and bx < ox + ow and \
                oy < by + bh and by < oy + oh:
            raise Failure("window %s covers the confirmation box" % hex(other))
    d.x("xdotool", "key", "Escape")
    d.wait_for(lambda: d.map_state(asked) != "IsViewable", "the box to close")
    print("ok: the confirmation box opened above the details window")


HEADER = (0xCC, 0xCA, 0xD0)


def grid_rows(d, x, y, h):
    """Screen y of the centre of each filled row of the visible grid, found by looking: the
    header band, the black line under it, then rows of 18 pixels whose server picture (at the
    left edge) is dark."""
    image = d.screen()
    columns = [x + c for c in (2, 50, 140, 200)]

    def all_of(yy, colour):
        return all(d.pixel(image, c, yy) == colour for c in columns)

    yy = y
    while yy < y + h and not all_of(yy, HEADER):
        yy += 1
    while yy < y + h and not all_of(yy, (0, 0, 0)):
        yy += 1
    if yy >= y + h:
        return []
    rows = []
    top = yy + 1
    while top + 17 < y + h:
        centre = top + 9
        if sum(d.pixel(image, x + 4, centre)) >= 300:
            break
        rows.append(centre)
        top += 18
    return rows


def run(name, cases, argv, tools=()):
    """Runs the case argv[5] of `cases` (each takes the desktop) on a desktop of its own; argv
    names vistral, fakehlds, the hostile responder and the fake wine's folder. Keeps the
    screenshots and logs of a failed case (or of every case, with VISTRAL_KEEP_SHOTS)."""
    vistral, fakehlds, hostile, fake_wine = (os.path.abspath(p) for p in argv[1:5])
    case = argv[5]
    for tool in ("Xvfb", "openbox", "trayer", "xdotool", "xwd", "xwininfo", "xprop") + tools:
        if not shutil.which(tool):
            print("%s is missing (scripts/install-deps installs it)" % tool)
            return 1
    if case not in cases:
        print("unknown case " + case)
        return 1
    tmp = tempfile.mkdtemp(prefix="vistral-%s-%s." % (name, case))
    d = Desktop(vistral, fakehlds, hostile, tmp)
    d.fake_wine_dir = fake_wine
    ok = False
    try:
        d.start_x()
        cases[case](d)
        ok = True
    except Failure as e:
        print("FAIL: %s" % e)
        if d.vistral is not None and d.vistral.poll() is not None:
            print("vistral had ended with status %s" % d.vistral.returncode)
        d.shot("failed")
    finally:
        d.stop_all()
    if ok and not os.environ.get("VISTRAL_KEEP_SHOTS"):
        shutil.rmtree(tmp, ignore_errors=True)
    else:
        print("screenshots and logs kept in " + tmp)
    return 0 if ok else 1


def main():
    return run("desktop", {
        "tray": case_tray,
        "tray-exit": case_tray_exit,
        "about": case_about,
        "launch": lambda d: case_launch(d, d.fake_wine_dir),
        "close-under-flood": case_close_under_flood,
        "huge-entry": case_huge_entry,
        "stacking": case_stacking,
        "outer-height": case_outer_height,
        "panel": case_panel,
        "hostile-tips": case_hostile_tips,
        "recent": case_recent,
    }, sys.argv)


if __name__ == "__main__":
    sys.exit(main())
