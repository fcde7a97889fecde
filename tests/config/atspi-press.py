#!/usr/bin/python3
# Presses widgets of a running GTK program through the accessibility bus, as
# assistive technology would: arguments are pairs of role and name
# ("check box" Sound "push button" OK), pressed in that order. Waits up to
# 10 s for each widget to appear; exits 1 when one does not.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, role, name):
    try:
        if node.get_role_name() == role and node.get_name() == name:
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), role, name)
            if found:
                return found
    except Exception:
        pass
    return None


def wait_for(role, name):
    deadline = time.time() + 10
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            found = find(desktop.get_child_at_index(i), role, name)
            if found:
                return found
        time.sleep(0.1)
    return None


args = sys.argv[1:]
for role, name in zip(args[0::2], args[1::2]):
    widget = wait_for(role, name)
    if widget is None:
        print("no %s named %s" % (role, name), file=sys.stderr)
        sys.exit(1)
    widget.get_action_iface().do_action(0)
