#!/usr/bin/python3
"""The real program read as a screen reader reads it: the accessibility bus (at-spi2) runs on a
private session bus, the program starts with Qt's accessibility on, and its tree is read with
pyatspi, the library screen readers use.

  english  a locked full server's row says "password" and "full"; the Players header, clicked,
           says it is sorted; the grids and the filter field have names
  russian  the same, in Russian

Every process started here is stopped by its PID.
"""

import os
import sys
import time

import desktop_test as dt
from desktop_test import Failure

LOCKED_FULL = """\
server 127.0.0.2:27015 goldsrc
name Quiet Room
map de_dust2
players 2
max 2
password 1
secure 1
"""

WORDS = {
    "english": {"password": "password", "full": "full server", "sorted": "Players, sorted ascending",
                "grid": "Servers found", "watched": "Watched servers", "filter": "Filter"},
    "russian": {"password": "паролем", "full": "сервер полон", "sorted": "Игроки, по возрастанию",
                "grid": "Найденные серверы", "watched": "Серверы из списка", "filter": "Фильтр"},
}


def start_accessibility_bus(d):
    """A session bus of our own, and the accessibility bus on it."""
    read_end, write_end = os.pipe()
    d.start("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write_end],
            pass_fds=(write_end,))
    os.close(write_end)
    address = b""
    deadline = time.monotonic() + 20
    while not address.endswith(b"\n"):
        if time.monotonic() > deadline:
            raise Failure("the session bus did not tell its address")
        chunk = os.read(read_end, 256)
        if not chunk:
            raise Failure("the session bus ended before it was ready")
        address += chunk
    os.close(read_end)
    d.env["DBUS_SESSION_BUS_ADDRESS"] = address.decode().strip()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = d.env["DBUS_SESSION_BUS_ADDRESS"]
    os.environ["DISPLAY"] = d.env["DISPLAY"]
    d.start("at-spi-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    d.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    d.env["NO_AT_BRIDGE"] = "0"


def find(root, predicate, depth=0):
    if root is None or depth > 30:
        return None
    if predicate(root):
        return root
    for i in range(root.childCount):
        found = find(root.getChildAtIndex(i), predicate, depth + 1)
        if found is not None:
            return found
    return None


def application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and "vistral" in app.name.lower():
            return app
    return None


def case(language):
    def run(d):
        import pyatspi  # after the bus is there: it connects when imported

        words = WORDS[language]
        d.start_fake(LOCKED_FULL)
        d.start_vistral(extra_settings="Rus=%d\n" % (language == "russian"),
                        watch_list=["127.0.0.2:27015"])
        app = d.wait_for(lambda: application(pyatspi), "the program on the accessibility bus")

        def table(name):
            return find(app, lambda a: a.getRole() == pyatspi.ROLE_TABLE and a.name == name)

        grid = d.wait_for(lambda: table(words["grid"]), "a table named %r" % words["grid"])

        def row():
            t = grid.queryTable()
            if t.nRows < 1:
                return None
            cells = [t.getAccessibleAt(0, c) for c in range(t.nColumns)]
            names = [c.name for c in cells if c is not None]
            return names if names and names[0].startswith("127.0.0.2:27015") else None

        cells = d.wait_for(row, "the locked full server's row")
        print("read: " + " | ".join(cells))
        if grid.queryTable().nColumns != 6:
            raise Failure("the table has %d columns to read, not the 6 shown"
                          % grid.queryTable().nColumns)
        said = ", ".join(cells)
        for word in (words["password"], words["full"]):
            if word not in said:
                raise Failure("the row does not say %r: %s" % (word, said))

        # The Players header, clicked where the screen reader says it is.
        header = grid.queryTable().getColumnHeader(4)
        box = header.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        d.x("xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
            "click", "1")
        d.wait_for(lambda: grid.queryTable().getColumnHeader(4).name == words["sorted"],
                   "the header to say %r" % words["sorted"])
        d.shot("sorted", d.window)
        if table(words["watched"]) is None:
            raise Failure("no table named %r" % words["watched"])
        d.x("xdotool", "key", "--window", d.window, "ctrl+l")
        field = d.wait_for(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_TEXT
                                        and a.name == words["filter"]),
                           "a text field named %r" % words["filter"])
        print("ok: %s: the row says %r and %r; the header %r; the grids and the field %r are named"
              % (language, words["password"], words["full"], words["sorted"], field.name))
    return run


def main():
    cases = {language: case(language) for language in WORDS}
    real_start_x = dt.Desktop.start_x

    def start_x_with_bus(self):
        real_start_x(self)
        start_accessibility_bus(self)

    dt.Desktop.start_x = start_x_with_bus
    return dt.run("reader", cases, sys.argv, tools=("dbus-daemon",))


if __name__ == "__main__":
    sys.exit(main())
