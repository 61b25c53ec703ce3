"""Reads a running Lume through the desktop's accessibility bus, as a screen reader does.

    accessibility_check.py PID WINDOW STEP

Finds the application by its process id among those the accessibility registry knows and
checks one STEP (home, compact, watch, loading), driving the window with its accessible
actions and with keys sent by xdotool to the X window WINDOW. Prints "ok: ..." for every
check and "FAIL: ..." (exit 1) for the first that fails; "dump" prints the tree.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

RAIL = ["Home", "Trending", "Subs", "Queue", "History", "Settings"]


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)
    print(f"ok: {what}", flush=True)


events = []


def on_event(event):
    events.append((event.type, event.source, event.detail1))


def pump(until, limit=15.0):
    """Dispatches the bus's messages until `until()` holds or `limit` seconds pass."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + limit
    while True:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)


def application(pid):
    found = []

    def look():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    found.append(app)
                    return True
            except GLib.Error:
                continue
        return False

    pump(look, 20.0)
    check(found, f"the registry lists the application of process {pid}")
    return found[0]


def states(node):
    return node.getState()


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, role=None, name=None, prefix=None):
    return [
        n
        for n in walk(root)
        if (role is None or n.getRole() == role)
        and (name is None or n.name == name)
        and (prefix is None or n.name.startswith(prefix))
    ]


def one(root, role, name, what):
    matches = find(root, role, name)
    check(len(matches) == 1, f"{what}: one {pyatspi.Role(role)} named '{name}'")
    return matches[0]


def window(app):
    check(app.childCount == 1, "the application holds one window")
    frame = app[0]
    check(frame.getRole() == pyatspi.ROLE_FRAME, "the window is a frame")
    return frame


def actions(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def activate(node, name):
    # The control may be gone once its action ran (a page that closed the rail).
    label = node.name
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(name in names, f"'{label}' offers the action '{name}'")
    check(action.doAction(names.index(name)), f"'{label}' took its action '{name}'")


def wait_name(frame, name, what):
    named = pump(lambda: frame.name == name)
    check(named, f"{what}: the window is named '{name}' (it is '{frame.name}')")


def rail_buttons(frame):
    return [n for n in find(frame, pyatspi.ROLE_PUSH_BUTTON) if n.name in RAIL]


def check_rail(frame):
    for label in RAIL:
        entry = one(frame, pyatspi.ROLE_PUSH_BUTTON, label, "the rail")
        check(actions(entry) == ["activate"], f"'{label}' activates")
        check(states(entry).contains(pyatspi.STATE_FOCUSABLE), f"'{label}' takes focus")


def check_named(frame, page):
    """Every control of the page says what it is: a name, and not the placeholder 'Action'."""
    controls = [
        n
        for n in walk(frame)
        if n.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_ENTRY)
    ]
    unnamed = [n.getRoleName() for n in controls if not n.name or n.name == "Action"]
    check(controls and not unnamed, f"{page}: all {len(controls)} controls are named {unnamed}")


def focus_events():
    return [source for kind, source, detail in events if kind == "object:state-changed:focused" and detail == 1]


def press(window_id, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=False, capture_output=True)
    subprocess.run(["xdotool", "key", "--window", window_id, key], check=True)


def step_home(app, window_id):
    frame = window(app)
    check(frame.name == "Lume — Home", f"the window is named 'Lume — Home' (it is '{frame.name}')")
    check(frame.description.startswith("Privacy-respecting video client; "), "the window describes Lume")
    check(not states(frame).contains(pyatspi.STATE_BUSY), "the window is not busy")
    check_rail(frame)
    field = one(frame, pyatspi.ROLE_ENTRY, "Search", "the top bar")
    check(states(field).contains(pyatspi.STATE_EDITABLE), "the search field is editable")
    check(field.queryText().characterCount == 0, "the search field offers its text, empty")
    lines = find(frame, pyatspi.ROLE_STATUS_BAR)
    check(len(lines) == 1 and lines[0].name, "the window carries its newest notice as a status line")

    # Tab moves the focus to one control and then to the next; each move is an event.
    before = len(focus_events())
    press(window_id, "Tab")
    check(pump(lambda: len(focus_events()) > before), "Tab sends a focus event")
    first = focus_events()[-1]
    check(states(first).contains(pyatspi.STATE_FOCUSED), f"'{first.name}' says it is focused")
    press(window_id, "Tab")
    check(pump(lambda: len(focus_events()) > before + 1), "a second Tab sends another focus event")
    second = focus_events()[-1]
    check(second != first and second.name != first.name, f"the focus moved from '{first.name}' to '{second.name}'")
    check(states(second).contains(pyatspi.STATE_FOCUSED), f"'{second.name}' says it is focused")
    check(not states(first).contains(pyatspi.STATE_FOCUSED), f"'{first.name}' no longer says so")
    order = [n for n in walk(frame) if states(n).contains(pyatspi.STATE_FOCUSABLE)]
    check(order.index(second) > order.index(first), "the second control comes after the first")

    # The rail entry's action opens its page, as its click does.
    activate(one(frame, pyatspi.ROLE_PUSH_BUTTON, "Trending", "the rail"), "activate")
    wait_name(frame, "Lume — Trending", "activating 'Trending'")
    check(
        pump(lambda: any(k == "object:property-change:accessible-name" and s == frame for k, s, _ in events)),
        "the new name was announced",
    )
    check_named(frame, "Trending")
    activate(one(frame, pyatspi.ROLE_PUSH_BUTTON, "Settings", "the rail"), "activate")
    wait_name(frame, "Lume — Settings", "activating 'Settings'")
    check_named(frame, "Settings")


def step_compact(app, window_id):
    frame = window(app)
    check(frame.name == "Lume — Home", "the compact window shows Home")
    check(not rail_buttons(frame), "the closed rail shows no entries")
    toggle = one(frame, pyatspi.ROLE_PUSH_BUTTON, "Show or hide navigation", "the compact top bar")
    one(frame, pyatspi.ROLE_ENTRY, "Search", "the compact top bar")
    activate(toggle, "activate")
    check(pump(lambda: len(rail_buttons(frame)) == len(RAIL)), "the opened rail shows its six entries")
    check_rail(frame)
    activate(one(frame, pyatspi.ROLE_PUSH_BUTTON, "Trending", "the rail"), "activate")
    wait_name(frame, "Lume — Trending", "activating 'Trending' in the compact window")
    check(pump(lambda: not rail_buttons(frame)), "the rail closes again after the page opened")


def the_player(frame):
    player = [n for n in find(frame, pyatspi.ROLE_IMAGE) if states(n).contains(pyatspi.STATE_FOCUSABLE)]
    return player[0] if len(player) == 1 else None


def player_controls(frame):
    player = the_player(frame)
    return {n.name: n for n in player if n.getRole() == pyatspi.ROLE_PUSH_BUTTON} if player else {}


def position(frame):
    player = the_player(frame)
    labels = [n.name for n in player if n.getRole() == pyatspi.ROLE_LABEL] if player else []
    return labels[0] if labels else None


def step_watch(app, window_id):
    frame = window(app)
    check(frame.name.startswith("Lume — ") and frame.name != "Lume — Video", f"the window names the video")
    check(the_player(frame) is not None, "the watch page has the player")
    # The demonstration starts playing once its media engine is made; its position then moves.
    first = position(frame)
    check(first is not None, f"the player tells its position ('{first}')")
    check(pump(lambda: position(frame) != first, 30.0), f"the position moves on from '{first}'")
    controls = player_controls(frame)
    for name in ["Pause", "Back 5 seconds", "Forward 5 seconds", "Playback settings"]:
        check(name in controls, f"the player offers its control '{name}'")
    activate(controls["Pause"], "activate")
    check(pump(lambda: "Play" in player_controls(frame)), "its action paused the player: the button says 'Play'")
    likes = find(frame, pyatspi.ROLE_PUSH_BUTTON, prefix="Like: ")
    check(len(likes) == 1, f"the watch page has Like ('{likes[0].name if likes else ''}')")
    # The button stays, under its new name, and the readers hear it.
    activate(likes[0], "activate")

    def liked():
        return any(
            k == "object:property-change:accessible-name" and s == likes[0] and s.name.startswith("Liked: ")
            for k, s, _ in events
        )

    check(pump(liked), "liking the video renamed the button 'Liked: …' and said so")
    one(frame, pyatspi.ROLE_PUSH_BUTTON, "Share", "the watch page")
    check_named(frame, "the watch page")
    one(frame, pyatspi.ROLE_PUSH_BUTTON, "Add to queue: shared watch queue", "the watch page")
    switch = one(frame, pyatspi.ROLE_TOGGLE_BUTTON, "Autoplay", "the up-next list")
    check(states(switch).contains(pyatspi.STATE_CHECKABLE), "the Autoplay switch is checkable")
    was = states(switch).contains(pyatspi.STATE_CHECKED)
    activate(switch, "toggle")

    def flipped():
        now = find(frame, pyatspi.ROLE_TOGGLE_BUTTON, "Autoplay")
        return len(now) == 1 and now[0].getState().contains(pyatspi.STATE_CHECKED) != was

    check(pump(flipped), f"toggling Autoplay turns it {'off' if was else 'on'}")


def step_loading(app, window_id):
    frame = window(app)
    check(states(frame).contains(pyatspi.STATE_BUSY), "the window is busy while the feed loads")


def step_dump(app, window_id):
    for node in walk(app):
        depth = 0
        parent = node.parent
        while parent is not None and depth < 40:
            depth += 1
            parent = parent.parent
        try:
            offered = actions(node)
        except NotImplementedError:
            offered = []
        marks = ",".join(pyatspi.stateToString(s) for s in states(node).getStates())
        print(f"{'  ' * depth}{node.getRoleName()} '{node.name}' {offered} {marks}")


def main():
    pid, window_id, step = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    pyatspi.Registry.registerEventListener(
        on_event, "object:state-changed:focused", "object:property-change:accessible-name"
    )
    try:
        steps = {
            "home": step_home,
            "compact": step_compact,
            "watch": step_watch,
            "loading": step_loading,
            "dump": step_dump,
        }
        steps[step](application(pid), window_id)
    except Failed as failure:
        print(f"FAIL: {failure}", flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
