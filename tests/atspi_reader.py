#!/usr/bin/python3
# The screen reader's side of the accessibility test's AT-SPI case: reads
# the program's table over the AT-SPI bus as a screen reader does, then
# prints what it is told of the focus as the program's keys move the
# current cell. Talks with the program's side through files in FOLDER:
# waits for "ready", writes "listening", writes "done" at the end.
#
#   atspi_reader.py FOLDER CELL_EVENTS

import os
import sys
import time

import pyatspi
from gi.repository import GLib

folder, wanted = sys.argv[1], int(sys.argv[2])


def say(*words):
    print(*words, flush=True)


def touch(name):
    with open(os.path.join(folder, name), "w"):
        pass


def wait_for(name, seconds=60):
    until = time.monotonic() + seconds
    while not os.path.exists(os.path.join(folder, name)):
        if time.monotonic() > until:
            say("timeout waiting for", name)
            sys.exit(1)
        time.sleep(0.05)


def find(node, role, depth=0):
    # Not into the table: its cells are read through its table interface.
    if node is None or depth > 12:
        return None
    if node.getRole() == role:
        return node
    if node.getRole() == pyatspi.ROLE_TABLE:
        return None
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, depth + 1)
        if found is not None:
            return found
    return None


def place(cell):
    table = cell.parent.queryTable()
    index = cell.getIndexInParent()
    row, col = table.getRowAtIndex(index), table.getColumnAtIndex(index)
    return row, col, table.getColumnHeader(col).name


def program():
    # The program joins the registry a moment after it starts.
    until = time.monotonic() + 30
    while time.monotonic() < until:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "series-table":
                table = find(app, pyatspi.ROLE_TABLE)
                if table is not None:
                    return table
        time.sleep(0.2)
    say("the program's table is not on the bus")
    touch("done")
    sys.exit(1)


wait_for("ready")
table = program()
cells = table.queryTable()
say("table: «%s» %s, rows %d, columns %d, children %d" % (
    table.name, table.getRoleName(), cells.nRows, cells.nColumns,
    table.childCount))
for row, col in ((0, 0), (9, 3)):
    cell = cells.getAccessibleAt(row, col)
    states = sorted(pyatspi.stateToString(s)
                    for s in cell.getState().getStates())
    say("cell %d %d: %s «%s», place %s, header «%s», states %s" % (
        row, col, cell.getRoleName(), cell.name, place(cell)[:2],
        place(cell)[2], " ".join(states)))

heard = []


def on_focus(event):
    if event.type.startswith("object:state-changed") and not event.detail1:
        return
    source = event.source
    if source.getRole() != pyatspi.ROLE_TABLE_CELL:
        return
    row, col, header = place(source)
    say("focus (%s): %s «%s», row %d, column %d, header «%s»" % (
        event.type, source.getRoleName(), source.name, row, col, header))
    heard.append(event)
    if len(heard) >= wanted:
        pyatspi.Registry.stop()


def give_up():
    say("heard", len(heard), "of", wanted)
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_focus, "focus:")
# The program hears of the new listener over the bus: a moment later.
GLib.timeout_add(1000, lambda: (touch("listening"), False)[1])
GLib.timeout_add(30000, give_up)
pyatspi.Registry.start()
touch("done")
