#!/usr/bin/python3
# Prints one blank page to the queue named by the first argument as a GTK application does,
# through Gtk.PrintOperation with no dialog of its own, and prints how the operation ended:
# "finished" once the job was sent to the spooler. A dialog that GTK opens on its own (its
# question for a login) is answered by no one: after the second argument's seconds, the
# operation's last status is printed instead, and the exit status is 1.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

queue, seconds = sys.argv[1], int(sys.argv[2])
operation = Gtk.PrintOperation()
settings = Gtk.PrintSettings()
settings.set_printer(queue)
operation.set_print_settings(settings)
operation.set_n_pages(1)
operation.connect("draw-page", lambda *_: None)
operation.set_allow_async(True)
outcome = {"status": 1}


def status_changed(_operation):
    status = operation.get_status()
    if status in (Gtk.PrintStatus.FINISHED, Gtk.PrintStatus.FINISHED_ABORTED):
        print(status.value_nick, flush=True)
        outcome["status"] = 0 if status == Gtk.PrintStatus.FINISHED else 1
        Gtk.main_quit()


def gave_up():
    print("no end: " + (operation.get_status_string() or ""), flush=True)
    for window in Gtk.Window.list_toplevels():
        print("window: " + (window.get_title() or type(window).__name__), flush=True)
    Gtk.main_quit()
    return False


operation.connect("status-changed", status_changed)
result = operation.run(Gtk.PrintOperationAction.PRINT, None)
if result == Gtk.PrintOperationResult.ERROR:
    print("error", flush=True)
else:
    GLib.timeout_add_seconds(seconds, gave_up)
    Gtk.main()
sys.exit(outcome["status"])
