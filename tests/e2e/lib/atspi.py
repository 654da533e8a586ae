#!/usr/bin/python3
"""Finds Calmora's controls over AT-SPI by role and accessible name, as a screen reader does,
reads them and presses them. Debian's own Python carries the bindings (python3-pyatspi).

  atspi.py wait ROLE NAME [SECONDS]     exit 0 once a control with that role and name exists
  atspi.py gone ROLE NAME [SECONDS]     exit 0 once no such control exists
  atspi.py press ROLE NAME [SECONDS]    wait for it, then perform its default action
  atspi.py text ROLE NAME [SECONDS]     wait for it, then print its text
  atspi.py value ROLE NAME [SECONDS]    wait for it, then print its current, lowest and highest value
  atspi.py extents ROLE NAME [SECONDS]  wait for it, then print its x y width height on the screen
  atspi.py count ROLE NAME              print how many such controls are showing
  atspi.py names ROLE                   print the name of every showing control of that role, one a line

ROLE is an AT-SPI role, by its name ("push button", "toggle button", "heading") or its constant
(PUSH_BUTTON); roles are compared as values, so a toolkit's own wording of a role cannot differ.
"""
import sys
import time

import pyatspi

# The window server's accessible application carries the application id, as its windows do.
APPLICATION = 'app.calmora.Calmora'


def role_value(role):
    constant = 'ROLE_' + role.strip().upper().replace(' ', '_').replace('-', '_')
    value = getattr(pyatspi, constant, None)
    if value is None:
        raise SystemExit(f'no AT-SPI role {role!r}')
    return value


def nodes(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from nodes(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def our_nodes(keep, take=lambda node: node):
    """take(node) of every accessible node of Calmora's applications for which keep(node) holds
    (both inside the walk, whose nodes may go away meanwhile)."""
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None or application.name != APPLICATION:
            continue
        try:
            found += [take(node) for node in nodes(application) if keep(node)]
        except Exception:
            # The tree changes while it is walked; the next poll sees it settled.
            pass
    return found


def find_all(role, name):
    return our_nodes(lambda node: node.getRole() == role and node.name == name)


def showing_names(role):
    return our_nodes(lambda node: node.getRole() == role and showing(node), lambda node: node.name)


def find(role, name):
    # A control that is there but not shown (the skip text once the button has replaced it)
    # counts as gone.
    for node in find_all(role, name):
        try:
            if showing(node):
                return node
        except Exception:
            pass
    return None


def poll(role, name, seconds, want_present):
    """Returns (whether the wish came true in time, the control found last)."""
    deadline = time.monotonic() + seconds
    while True:
        node = find(role, name)
        if (node is not None) == want_present:
            return True, node
        if time.monotonic() >= deadline:
            return False, node
        time.sleep(0.2)


def main(arguments):
    if len(arguments) == 2 and arguments[0] == 'names':
        print('\n'.join(showing_names(role_value(arguments[1]))))
        return 0
    commands = ('wait', 'gone', 'press', 'text', 'value', 'extents', 'count')
    if len(arguments) not in (3, 4) or arguments[0] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    command, role_name, name = arguments[:3]
    role = role_value(role_name)
    seconds = float(arguments[3]) if len(arguments) == 4 else 20.0
    if command == 'count':
        print(sum(1 for node in find_all(role, name) if showing(node)))
        return 0
    if command == 'gone':
        return 0 if poll(role, name, seconds, want_present=False)[0] else 1
    found, node = poll(role, name, seconds, want_present=True)
    if not found:
        print(f'no {role_name} named {name!r}', file=sys.stderr)
        return 1
    if command == 'press':
        node.queryAction().doAction(0)
    elif command == 'text':
        text = node.queryText()
        print(text.getText(0, text.characterCount))
    elif command == 'value':
        value = node.queryValue()
        print(value.currentValue, value.minimumValue, value.maximumValue)
    elif command == 'extents':
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        print(box.x, box.y, box.width, box.height)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
