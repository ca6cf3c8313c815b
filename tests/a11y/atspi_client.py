#!/usr/bin/python3
"""Drives the installer the way a screen reader does: over the accessibility
bus only, reading its tree and calling its actions (no mouse, no keys).

    atspi_client.py PID LANGUAGE_JSON LOCALE SCENARIO

SCENARIO is "tree" (the first page, the exit question, the custom page and a
control that went away), "install" (the default installation to its end) or
"flood" (clients that flood the installer with requests and are killed in the
middle of them).
Prints what it found; exits 1 on a failed check, 77 without pyatspi.
"""
import json
import re
import sys
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    import pyatspi
except (ImportError, ValueError) as error:
    print(f"SKIP: no pyatspi ({error})")
    sys.exit(77)

PID = int(sys.argv[1])
LOCALE = sys.argv[3]
SCENARIO = sys.argv[4]
with open(sys.argv[2], encoding="utf-8") as f:
    TEXTS = {e["id"]: e[LOCALE] for e in json.loads(re.sub(r"^\s*//.*$", "", f.read(), flags=re.M))}

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(what, probe, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = probe()
        except Exception:  # an object that went away while looked at
            found = None
        if found:
            return found
        time.sleep(0.1)
    check(False, f"{what} within {seconds} s")
    finish()


def finish():
    print(f"{len(failures)} failed", flush=True)
    sys.exit(1 if failures else 0)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == PID:
            return app
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def role(node):
    return node.getRoleName()


def states(node):
    s = node.getState()
    names = {
        "focused": pyatspi.STATE_FOCUSED, "focusable": pyatspi.STATE_FOCUSABLE,
        "enabled": pyatspi.STATE_ENABLED, "checked": pyatspi.STATE_CHECKED,
        "visible": pyatspi.STATE_VISIBLE, "showing": pyatspi.STATE_SHOWING,
        "modal": pyatspi.STATE_MODAL, "defunct": pyatspi.STATE_DEFUNCT,
        "editable": pyatspi.STATE_EDITABLE,
    }
    return {name for name, state in names.items() if s.contains(state)}


def windows(app, kind):
    return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
            if w is not None and role(w) == kind and "showing" in states(w)]


def find(top, kind, name):
    for node in walk(top):
        if role(node) == kind and node.name == name:
            return node
    return None


def act(node, expected):
    action = node.queryAction()
    check(action.nActions == 1 and action.getName(0) == expected,
          f"{role(node)} '{node.name}' offers '{expected}'")
    action.doAction(0)


def describe(top):
    for node in walk(top):
        x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(f"     {role(node):14} {node.name!r:44} {sorted(states(node))} {x},{y} {w}x{h}")


def check_controls(top, names):
    """Every control a reader shows has a role, a name and a place on screen."""
    describe(top)
    interactive = {"push button", "check box", "entry"}
    for node in walk(top):
        if role(node) in interactive | {"label", "progress bar"}:
            x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            check(w > 0 and h > 0 and x >= 0 and y >= 0, f"{role(node)} '{node.name}' has a place on screen")
        if role(node) in interactive:
            check(node.name != "", f"{role(node)} has a name")
            check({"enabled", "focusable", "visible", "showing"} <= states(node),
                  f"{role(node)} '{node.name}' is enabled, focusable and shown")
    for kind, text_id in names:
        check(find(top, kind, TEXTS[text_id]) is not None, f"a {kind} named '{TEXTS[text_id]}'")


def tree():
    app = wait_for("the installer on the bus", application)
    frame = wait_for("its main window", lambda: (windows(application(), "frame") or [None])[0])
    page = wait_for("the first page", lambda: next((n for n in walk(frame) if role(n) == "page"), None))
    check(frame.name != "", f"the window has a name ('{frame.name}')")
    check(page.name != "", f"the page has a name ('{page.name}')")
    check_controls(frame, [("push button", 101), ("push button", 102), ("push button", 350),
                           ("push button", 351), ("label", 105)])
    install = find(frame, "push button", TEXTS[101])
    check("focused" in states(install), "the default button has the keyboard")

    # The close button asks first: a modal box with its answers.
    act(find(frame, "push button", TEXTS[351]), "click")
    box = wait_for("the exit question", lambda: (windows(application(), "dialog") or [None])[0])
    check("modal" in states(box), "the box is modal")
    check_controls(box, [("label", 202), ("push button", 203), ("push button", 204), ("push button", 351)])
    check("enabled" not in states(frame), "the main window waits for the box")
    stay = find(box, "push button", TEXTS[204])
    check("focused" in states(stay), "the box's default answer has the keyboard")
    act(stay, "click")
    wait_for("the box to close", lambda: not windows(application(), "dialog"))
    # The box's controls are gone; a client still holding one gets no crash.
    try:
        gone = states(stay)
        check("defunct" in gone or not gone, "a control of the closed box answers as gone")
    except Exception:
        check(True, "a control of the closed box answers as gone")
    wait_for("the main window to take input again", lambda: "enabled" in states(frame))

    # The custom page: the tree follows the page shown.
    act(find(frame, "push button", TEXTS[102]), "click")
    edit = wait_for("the folder field", lambda: next((n for n in walk(frame) if role(n) == "entry"), None))
    check(find(frame, "page", TEXTS[102]) is not None, f"the page is named '{TEXTS[102]}'")
    check(find(frame, "push button", TEXTS[102]) is None, "the first page's controls left the tree")
    check_controls(frame, [("push button", 111), ("check box", 112), ("check box", 113),
                           ("push button", 103), ("entry", 110)])
    shortcut = find(frame, "check box", TEXTS[112])
    check("checked" in states(shortcut), "the desktop shortcut is ticked")
    act(shortcut, "toggle")
    wait_for("the tick to go", lambda: "checked" not in states(shortcut))
    text = edit.queryText()
    folder = text.getText(0, -1)
    check(folder.startswith("/"), f"the folder field reads '{folder}'")
    check(text.caretOffset <= text.characterCount, "the field has a caret")
    edit.queryEditableText().setTextContents(folder + "-typed")
    wait_for("the typed folder", lambda: edit.queryText().getText(0, -1) == folder + "-typed")
    act(find(frame, "push button", TEXTS[103]), "click")
    wait_for("the first page again", lambda: find(frame, "push button", TEXTS[102]))
    check(not any(role(n) == "entry" for n in walk(frame)), "the custom page left the tree")
    finish()


def install():
    wait_for("the installer on the bus", application)
    frame = wait_for("its main window", lambda: (windows(application(), "frame") or [None])[0])
    act(wait_for("the install button", lambda: find(frame, "push button", TEXTS[101])), "click")
    bar = wait_for("the progress bar", lambda: next((n for n in walk(frame) if role(n) == "progress bar"), None))
    value = bar.queryValue()
    check(value.maximumValue > value.minimumValue, f"the progress bar's range {value.minimumValue}..{value.maximumValue}")
    start = wait_for("the finished page", lambda: find(frame, "push button", TEXTS[118]), seconds=120)
    check("showing" in states(start), "the finished page shows its button")
    act(find(frame, "push button", TEXTS[351]), "click")
    finish()


def hammer():
    """Asks as fast as it can until it is killed."""
    frame = wait_for("its main window", lambda: (windows(application(), "frame") or [None])[0])
    while True:
        for node in walk(frame):
            node.name, node.getState(), node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def flood():
    """Clients that flood the installer, or vanish in the middle of their
    calls, leave it answering in time and its buttons working."""
    import os
    import signal
    import subprocess

    frame = wait_for("its main window", lambda: (windows(application(), "frame") or [None])[0])
    floods = [subprocess.Popen([sys.executable, __file__, str(PID), sys.argv[2], LOCALE, "hammer"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(3)]
    slowest = 0.0
    deadline = time.monotonic() + 4
    while time.monotonic() < deadline:
        started = time.monotonic()
        frame.getChildAtIndex(0).name
        slowest = max(slowest, time.monotonic() - started)
    for client in floods:
        check(client.poll() is None, "a flooding client was still asking")
        os.kill(client.pid, signal.SIGKILL)
        client.wait()
    check(slowest < 1.0, f"answers came within 1 s under the flood (slowest {slowest * 1000:.0f} ms)")
    act(find(frame, "push button", TEXTS[102]), "click")
    wait_for("the custom page after the flood",
             lambda: next((n for n in walk(frame) if role(n) == "entry"), None), seconds=10)
    finish()


{"tree": tree, "install": install, "flood": flood, "hammer": hammer}[SCENARIO]()
