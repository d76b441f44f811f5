#!/usr/bin/python3
"""The remote console on a real X desktop (Xvfb, openbox, trayer), driven with xdotool as a
player clicks and types, and read over the accessibility bus as a screen reader reads it.

    console_test.py VISTRAL FAKEHLDS HOSTILE FAKE_WINE_DIR CASE

CASE is goldsrc or source: the console of that fake server, opened from its row's menu, takes
the password and `status` (whose output holds a player's name that is markup, shown as typed),
changes the map from the map list (the grid shows the new map at its next refresh), and kicks a
player chosen in the details window (the grid's player count drops). Every process started
here is stopped by its PID.
"""

import os
import sys
import time

import desktop_test as dt
import screen_reader_test as sr
from desktop_test import Failure

HOSTILE_PLAYER = '<img src="/dev/zero">&<b>x'

SERVER = """\
server {address} {engine}
name {name}
map de_dust2
max 16
player 5 bob
player 3 {hostile}
rcon_password right
maplist de_dust2 cs_office de_inferno
"""
NAME = {"goldsrc": "Dust Arena", "source": "Source Office"}
ADDRESS = {"goldsrc": "127.0.0.2:27015", "source": "127.0.0.5:27015"}


def centre(pyatspi, accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def click(d, pyatspi, accessible, button=1):
    x, y = centre(pyatspi, accessible)
    d.x("xdotool", "mousemove", str(x), str(y), "click", str(button))


def top_level(app, title):
    """The program's window whose title starts with `title`."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and window.name and window.name.startswith(title):
            return window
    return None


def text_of(accessible):
    t = accessible.queryText()
    return t.getText(0, t.characterCount)


def case(protocol):
    def run(d):
        import pyatspi  # after the bus is there: it connects when imported

        address = ADDRESS[protocol]
        d.start_fake("\n".join(SERVER.format(address=ADDRESS[p], engine=p, name=NAME[p],
                                             hostile=HOSTILE_PLAYER) for p in ADDRESS))
        d.start_vistral()
        app = d.wait_for(lambda: sr.application(pyatspi), "the program on the accessibility bus")

        def named(role, name):
            return sr.find(app, lambda a: a.getRole() == role and a.name == name)

        grid = d.wait_for(lambda: named(pyatspi.ROLE_TABLE, "Servers found"), "the grid")

        def row():
            """The server's row: its cells' texts and its first cell, once it shows."""
            t = grid.queryTable()
            for r in range(t.nRows):
                first = t.getAccessibleAt(r, 0)
                if first is not None and first.name.startswith(address):
                    return [t.getAccessibleAt(r, c).name for c in range(t.nColumns)], first
            return None

        cells, first = d.wait_for(row, "the row of " + address)
        print("row: " + " | ".join(cells))

        # 1. The row's menu, then its Console item: the fifth (Server info, Connect, Find
        # player, Add to watch list, Console).
        click(d, pyatspi, first, 3)
        menu = d.wait_for(lambda: dt.popup_menu(d), "the row's menu")
        time.sleep(0.5)
        d.shot("row-menu", menu[0])
        d.x("xdotool", "key", "--delay", "80", "Down", "Down", "Down", "Down", "Down", "Return")
        title = "%s \u2014 %s" % (NAME[protocol], address)
        console = d.wait_for(lambda: d.find_window(title), "the console window " + title)
        frame = d.wait_for(lambda: top_level(app, title), "the console on the bus")

        def part(role, name):
            return d.wait_for(lambda: sr.find(frame, lambda a: a.getRole() == role
                                              and a.name == name), "%s in the console" % name)

        # 2. The password, then status typed in the command line.
        click(d, pyatspi, part(pyatspi.ROLE_PASSWORD_TEXT, "Password:"))
        d.x("xdotool", "type", "--delay", "30", "right")
        click(d, pyatspi, part(pyatspi.ROLE_TEXT, "Command"))
        d.x("xdotool", "type", "--delay", "30", "status")
        d.x("xdotool", "key", "Return")
        output = part(pyatspi.ROLE_TEXT, "Console output")
        shown = d.wait_for(lambda: "users" in text_of(output) and text_of(output),
                           "the output of status")
        d.shot("status", console)
        for expected in ("> status", "hostname: ", '"%s"' % HOSTILE_PLAYER):
            if expected not in shown:
                raise Failure("the output does not show %r as typed:\n%s" % (expected, shown))
        print("ok: status answered; the markup name shows as typed")

        # 3. The map chosen from the server's list, and Change map clicked.
        maps = part(pyatspi.ROLE_COMBO_BOX, "Map:")
        d.wait_for(lambda: sr.find(maps, lambda a: a.getRole() == pyatspi.ROLE_LIST_ITEM
                                   and a.name == "cs_office"), "cs_office in the map list")
        editor = sr.find(maps, lambda a: a.getRole() == pyatspi.ROLE_TEXT) or maps
        click(d, pyatspi, editor)
        d.x("xdotool", "key", "ctrl+a")
        d.x("xdotool", "type", "--delay", "30", "cs_office")
        click(d, pyatspi, part(pyatspi.ROLE_PUSH_BUTTON, "Change map"))
        d.wait_for(lambda: "> changelevel cs_office" in text_of(output), "the change of map sent")
        d.wait_for(lambda: (row() or [[""] * 6])[0][3] == "cs_office",
                   "the grid to show cs_office at its next refresh", timeout=60)
        d.shot("new-map")
        print("ok: the grid shows cs_office after Change map")

        # 4. bob kicked from the details window's players.
        cells, first = row()
        players_before = cells[4]
        click(d, pyatspi, first)
        d.x("xdotool", "key", "ctrl+i")
        details = d.wait_for(lambda: top_level(app, "Server info"), "the details window")

        def bob():
            return sr.find(details, lambda a: a.getRole() in (pyatspi.ROLE_TABLE_CELL,)
                           and a.name == "bob")

        click(d, pyatspi, d.wait_for(bob, "bob in the details window"), 3)
        menu = d.wait_for(lambda: dt.popup_menu(d), "the players' menu")
        time.sleep(0.5)
        d.shot("kick-menu", menu[0])
        d.x("xdotool", "key", "--delay", "80", "Down", "Down", "Return")  # Console…, Kick bob…
        line = part(pyatspi.ROLE_TEXT, "Command")
        d.wait_for(lambda: text_of(line) == 'kick "bob"', "the kick in the command line")
        d.shot("kick-line", console)
        click(d, pyatspi, part(pyatspi.ROLE_PUSH_BUTTON, "Send"))
        d.wait_for(lambda: 'Kicked "bob"' in text_of(output), "the server's word on the kick")
        d.wait_for(lambda: (row() or [[""] * 6])[0][4] != players_before,
                   "the grid's player count to drop from %s" % players_before, timeout=60)
        d.shot("kicked")
        print("ok: bob kicked from the details window; the grid shows %s"
              % row()[0][4])
    return run


def main():
    cases = {protocol: case(protocol) for protocol in ADDRESS}
    real_start_x = dt.Desktop.start_x

    def start_x_with_bus(self):
        real_start_x(self)
        sr.start_accessibility_bus(self)

    dt.Desktop.start_x = start_x_with_bus
    return dt.run("console", cases, sys.argv, tools=("dbus-daemon",))


if __name__ == "__main__":
    sys.exit(main())
