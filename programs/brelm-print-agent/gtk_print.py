#!/usr/bin/python3
# Prints one page to the queue named by the first argument as a GTK application does, through
# Gtk.PrintOperation with no dialog of its own; prints how the operation ended ("apply" when
# the job was handed to the spooler).
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def draw_page(_operation, context, _page):
    cairo = context.get_cairo_context()
    cairo.move_to(20, 20)
    cairo.show_text("BRELM")


operation = Gtk.PrintOperation()
settings = Gtk.PrintSettings()
settings.set_printer(sys.argv[1])
operation.set_print_settings(settings)
operation.set_n_pages(1)
operation.connect("draw-page", draw_page)
result = operation.run(Gtk.PrintOperationAction.PRINT, None)
print(result.value_nick, flush=True)
