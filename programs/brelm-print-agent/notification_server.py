#!/usr/bin/python3
# A stand-in of the desktop's notification server on the session bus: owns
# org.freedesktop.Notifications, appends each notification it is given to the file named by the
# first argument (one JSON object a line) and, like a member who clicks, answers each with its
# "open-installer" action.
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>
"""
PATH = "/org/freedesktop/Notifications"
shown = 0


def called(connection, _sender, _path, _interface, method, parameters, invocation):
    global shown
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tests", "1", "1.2")))
    else:
        app, _replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
        shown += 1
        with open(sys.argv[1], "a", encoding="utf-8") as record:
            record.write(json.dumps({"app": app, "summary": summary, "body": body,
                                     "actions": actions}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (shown,)))
        connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                               GLib.Variant("(us)", (shown, "open-installer")))


def acquired(connection, _name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object(PATH, node.interfaces[0], called, None, None)


def owned(_connection, _name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, acquired, owned, lambda *_: sys.exit(1))
GLib.MainLoop().run()
