#!/usr/bin/python3
"""Finds the page's controls over AT-SPI by role and accessible name, as a screen reader does,
and presses them. Debian's own Python carries the bindings (python3-pyatspi).

  atspi.py wait ROLE NAME [SECONDS]   exit 0 once a control with that role and name exists
  atspi.py gone ROLE NAME [SECONDS]   exit 0 once no such control exists
  atspi.py press ROLE NAME [SECONDS]  wait for it, then perform its default action

ROLE is the AT-SPI role, named as in at-spi2-core's role names ("push button", "toggle button",
"heading"). Roles are compared by value: at-spi2-core renamed some (2.56 names a push button
"button"), and the role a screen reader announces is the value, not the name.
"""
import sys
import time

import pyatspi

# The window server's accessible application carries the application id, as its windows do.
APPLICATION = 'app.calmora.Calmora'


def nodes(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from nodes(child)


def role_value(role):
    """The AT-SPI role named ROLE, as pyatspi's constant; None if there is none of that name."""
    return getattr(pyatspi, 'ROLE_' + role.upper().replace(' ', '_'), None)


def find(role, name):
    wanted = role_value(role)
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is None or application.name != APPLICATION:
            continue
        try:
            for node in nodes(application):
                if node.name == name and (node.getRole() == wanted if wanted is not None else node.getRoleName() == role):
                    return node
        except Exception:
            # The tree changes while it is walked; the next poll sees it settled.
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
    if len(arguments) not in (3, 4) or arguments[0] not in ('wait', 'gone', 'press'):
        print(__doc__, file=sys.stderr)
        return 2
    command, role, name = arguments[:3]
    seconds = float(arguments[3]) if len(arguments) == 4 else 20.0
    if command == 'gone':
        return 0 if poll(role, name, seconds, want_present=False)[0] else 1
    found, node = poll(role, name, seconds, want_present=True)
    if not found:
        print(f'no {role} named {name!r}', file=sys.stderr)
        return 1
    if command == 'press':
        node.queryAction().doAction(0)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
