#!/usr/bin/python3
"""Presses a running program's buttons through the accessibility bus, as a screen reader does.

Usage: atspi_press.py PROGRAM

Finds the application named PROGRAM on the accessibility bus (waiting 15 seconds at most), then
prints "ready". Each line "press NAME" read on standard input then runs the first action (press)
of the push button whose accessible name is NAME, looked up afresh as a screen reader does (the
program may have made its accessible objects anew meanwhile), and is answered "pressed NAME",
"cannot press NAME" when the button offers no press action (a disabled one), or "no button NAME".
Ends at the end of its input. Exits 1 when the program is not found, 2 on wrong
arguments.
"""

import sys
import time

import pyatspi


def find_application(name, wait):
    deadline = time.monotonic() + wait
    while True:
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.name == name:
                return application
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def push_button(node, name):
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
        return node
    for child in node:
        found = push_button(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main(argv):
    if len(argv) == 2 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    application = find_application(argv[1], 15)
    if application is None:
        print("no application named " + argv[1] + " on the accessibility bus", file=sys.stderr)
        return 1
    print("ready", flush=True)
    for line in sys.stdin:
        name = line.rstrip("\n").removeprefix("press ")
        button = push_button(application, name)
        if button is None:
            print("no button " + name, flush=True)
            continue
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            print("cannot press " + name, flush=True)  # a disabled button offers no press
            continue
        action.doAction(names.index("Press"))
        print("pressed " + name, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
