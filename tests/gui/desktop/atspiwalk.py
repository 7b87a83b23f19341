"""Drives the real program over the accessibility bus, as a screen reader's user does, and checks
what the bus says: each value with its caption, every check-in's outcome announced, the notices,
the focus where the keys go, the flag states and only the columns shown.

    atspiwalk.py BINDIR HOME [--dump]

With --dump it also prints what the bus exposes of the main window and the FCC search window.
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

bindir, home = sys.argv[1], sys.argv[2]
dump = "--dump" in sys.argv[3:]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


# A net, one roster member and one licence, in the files the program finds at start.
data = os.path.join(home, ".config", "Vandrel")
os.makedirs(data, exist_ok=True)
shutil.copy(os.path.join(bindir, "net.db1"), os.path.join(data, "net.db"))
shutil.copy(os.path.join(bindir, "fcc.db1"), os.path.join(data, "fcc.db"))
with sqlite3.connect(os.path.join(data, "net.db")) as db:
    db.execute("INSERT INTO nets (name, Sced, purp, script, controller, servtyp) "
               "VALUES ('Evening Net', 'Mondays', 'Practice', 'Welcome', 'Ann', 'HAM')")
    db.execute("INSERT INTO members (callsign, Name, location, current) "
               "VALUES ('K0PAT', 'Pat Jones', 'Denver', 1)")
with sqlite3.connect(os.path.join(data, "fcc.db")) as db:
    db.execute("INSERT INTO HEN (callsign, name, city, state, phone, status, expires, code, "
               "address, frn, issued) VALUES ('W1NEW', 'DOE, JANE', 'NEWINGTON', 'ct', "
               "'8605551212', 'A', '01/02/2030', 'HA', '225 MAIN ST', '0001234567', "
               "'01/02/2020')")

events = []


def heard(event):
    source = event.source
    try:
        role = source.get_role_name()
        # A notification is read with the labels it holds.
        texts = [source.get_name()] + ([label.get_name() for label in find_all(source, "label")]
                                       if role == "notification" else [])
    except GLib.Error:
        role, texts = None, []
    events.append((event.type, event.detail1, role, texts, source))


listener = Atspi.EventListener.new(heard)
for kind in ("object:state-changed:showing", "object:state-changed:focused", "focus:",
             "object:state-changed:selected"):
    listener.register(kind)

program = subprocess.Popen([os.path.join(bindir, "vandrel")],
                           env=dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(find, what, seconds=60, fatal=True):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        pump(0.1)
    if not fatal:
        return None
    print("FAIL timed out waiting for " + what, flush=True)
    program.kill()
    sys.exit(1)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Vandrel":
            return app
    return None


def find_all(root, role=None, name=None, starts=None):
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:  # gone meanwhile, as a closed notice's parts
            continue
        try:
            node_role, node_name = node.get_role_name(), node.get_name()
            if ((role is None or node_role == role) and (name is None or node_name == name) and
                    (starts is None or node_name.startswith(starts))):
                found.append(node)
            if node_role != "table":
                stack.extend(reversed([node.get_child_at_index(i)
                                       for i in range(node.get_child_count())]))
        except GLib.Error:
            pass
    return found


def find(root, role=None, name=None, starts=None):
    found = find_all(root, role, name, starts)
    return found[0] if found else None


def states(node):
    return {s.value_nick for s in node.get_state_set().get_states()}


def press(node):
    Atspi.Action.do_action(node, 0)


def type_keys(text):
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
    pump(0.2)


def key(sym):
    Atspi.generate_keyboard_event(sym, None, Atspi.KeySynthType.SYM)


RETURN, ESCAPE = 0xFF0D, 0xFF1B

app = wait_for(application, "the program on the accessibility bus")
# The first start asks for the club's settings.
organization = wait_for(lambda: find(app, "dialog", "Organization"), "the Organization window")
Atspi.EditableText.set_text_contents(find(organization, "text", "Name"), "Test Club")
press(find(organization, "push button", "Save"))
frame = wait_for(lambda: find(app, "frame", starts="Vandrel"), "the main window")
press(wait_for(lambda: find(frame, "push button", "New Session"), "New Session"))
selector = wait_for(lambda: find(app, "dialog", "Net Selector"), "the Net Selector")
press(find(selector, "push button", "Select"))
quick = wait_for(lambda: next((t for t in find_all(frame, "text")
                               if t.get_description() == "Quick Search"), None),
                 "the Quick Search box")
# A busy machine's window manager may not hand the keyboard back when the selector closes: the
# operator then clicks into the box.
if not wait_for(lambda: "focused" in states(quick), "the keyboard", 10, fatal=False):
    box = Atspi.Component.get_extents(quick, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
wait_for(lambda: "focused" in states(quick), "the keyboard in the Quick Search box")
check(quick.get_name() == "Known Call Signs",
      "the box where the keys go is named as the Quick Search box: " + repr(quick.get_name()))
status = find(frame, "status bar")
check(status is not None, "the status line is the window's status bar")


def is_quick_search(node):
    # The box's edit, or the box that holds it.
    try:
        return node == quick or node == quick.get_parent()
    except GLib.Error:
        return False


def spoken_notifications():
    return [" ".join(t) for kind, on, role, t, _ in events
            if kind == "object:state-changed:showing" and on and role == "notification"]


def notices_shown():
    return find_all(app, "notification", "Vandrel") + find_all(app, "notification", "Warning")


def notice_said(notice):
    return " ".join([notice.get_name()] + [x.get_name() for x in find_all(notice, "label")])


def check_in(call, expect_notice):
    before = status.get_name() if status else ""
    events.clear()
    type_keys(call)
    pump(0.2)
    events.clear()
    key(RETURN)

    # However slow the machine, the line changes and what is shown is heard.
    def settled():
        line = status.get_name() if status else ""
        spoken = spoken_notifications()
        notices = notices_shown()
        return (line != before and any(line in s for s in spoken) and
                bool(notices) == expect_notice and
                all(notice_said(n) in spoken for n in notices))

    wait_for(settled, "what " + call + " gave to be heard", 15, fatal=False)
    pump(0.3)
    line = status.get_name() if status else ""
    spoken = spoken_notifications()
    check(line != before and any(line in s for s in spoken),
          f"{call}: the status line is heard as it changes ({line!r} in {spoken})")
    notices = notices_shown()
    check(bool(notices) == expect_notice,
          f"{call}: {'a' if expect_notice else 'no'} check-in notice, as a notification")
    for notice in notices:
        said = notice_said(notice)
        check(said in spoken, f"{call}: the notice is heard as it appears ({said!r})")
        check(not notice.get_description(),
              f"{call}: the notice says its message once: {notice.get_description()!r}")
    moved = [(e[2], e[3][:1]) for e in events
             if (e[0] == "focus:" or (e[0] == "object:state-changed:focused" and e[1])) and
             not is_quick_search(e[4])]
    check(not moved, f"{call}: no focus event names anything but the Quick Search box {moved}")
    # A row the check-in selected is not news while the keys are in the Quick Search box.
    selected = [e[3][:1] for e in events if e[0] == "object:state-changed:selected" and e[1]]
    check(not selected, f"{call}: nothing is heard as selected meanwhile {selected}")
    check("focused" in states(quick), f"{call}: the keyboard stays in the Quick Search box")
    # Whatever it is exposed as, the notice goes before the next call sign.
    key(ESCAPE)
    wait_for(lambda: not notices_shown(), "the notice to close", 15, fatal=False)
    pump(0.3)
    return line


check_in("W1NEW", True)  # a licence: checked in and added to the roster
check_in("K0PAT", False)  # from the roster
duplicate = check_in("K0PAT", True)
check("Duplicate entry ignored" in duplicate, "the duplicate is said: " + duplicate)

# The session facts, each value with its caption.
count = find(frame, "label", starts="# Checkins")
check(count is not None and count.get_name() == "# Checkins: 2",
      "the count is heard with its caption: " + (count.get_name() if count else "none"))
check(find(frame, "label", name="Type: HAM") is not None, "the service type with its caption")
session = find(frame, "label", starts="Session ID")
check(session is not None and len(session.get_name()) > len("Session ID: "),
      "the session identifier with its caption: " + (session.get_name() if session else "none"))

# The grid: only the columns shown, and flags that say their state.
grid = find(frame, "table", "Check Ins")
headers = [Atspi.Table.get_column_header(grid, c).get_name()
           for c in range(Atspi.Table.get_n_columns(grid))]
check(headers == ["Callsign", "Name", "Location", "Chk Only", "Traffic", "Member", "Arrived"],
      f"the grid shows its columns and no hidden ones: {headers}")
cells = {}
for r in range(Atspi.Table.get_n_rows(grid)):
    row = [Atspi.Table.get_accessible_at(grid, r, c).get_name() for c in range(len(headers))]
    cells[row[0]] = row
check(cells.get("W1NEW", [None] * 5)[4] == "Traffic, not checked",
      f"an unticked flag says so: {cells.get('W1NEW')}")
check(cells.get("K0PAT", [None] * 6)[5] == "Member, checked",
      f"a ticked flag says so: {cells.get('K0PAT')}")


def walk(node, depth=0):
    if node is None:
        return
    try:
        role, name, description = node.get_role_name(), node.get_name(), node.get_description()
        if depth > 0 and "showing" not in states(node):
            return
    except GLib.Error:
        return
    line = "  " * depth + role + " " + repr(name)
    if description:
        line += " (" + description + ")"
    print(line)
    if role == "table":
        columns = Atspi.Table.get_n_columns(node)
        for r in range(Atspi.Table.get_n_rows(node)):
            print("  " * (depth + 1) + " | ".join(
                Atspi.Table.get_accessible_at(node, r, c).get_name() for c in range(columns)))
        return
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)


if dump:
    print("--- the main window")
    walk(frame)

# The search window: the twelve details of a licence, each with its caption.
press(find(frame, "push button", "FCC Search"))
search = wait_for(lambda: find(app, "dialog", "FCC License Lookup"), "the FCC search window")
Atspi.EditableText.set_text_contents(find(search, "text", "CallSign"), "W1NEW")
press(find(search, "push button", "Search"))
wait_for(lambda: find(search, "label", "Callsign: W1NEW"), "the licence shown", 5)
for detail in ("Callsign: W1NEW", "Name: Doe, Jane", "Status: Active", "Phone: 8605551212",
               "Expires: 01/02/2030", "Type: HA", "Address: 225 Main St", "City: Newington",
               "State: CT", "Use: HAM", "FRN: 0001234567", "Issued: 01/02/2020"):
    check(find(search, "label", detail) is not None, "the search window says " + detail)
if dump:
    print("--- the FCC search window")
    walk(search)

program.terminate()
try:
    program.wait(10)
except subprocess.TimeoutExpired:
    program.kill()
print(f"{len(failures)} failed" if failures else "all passed", flush=True)
sys.exit(1 if failures else 0)
