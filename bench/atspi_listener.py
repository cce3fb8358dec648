#!/usr/bin/python3
"""Stands in for a screen reader: registers on the accessibility bus for the events a screen
reader follows (text changes, caret moves, focus and state changes, children changes) and
counts what arrives from each application. Written to OUT on SIGTERM, one line per event
type and application: COUNT TYPE APPLICATION. Prints "listening" once registered."""
import collections
import signal
import sys

import pyatspi
from gi.repository import GLib

EVENTS = [
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:state-changed",
    "object:children-changed",
    "object:property-change",
    "focus:",
    "window:activate",
]

counts = collections.Counter()


def on_event(event):
    try:
        app = event.host_application.name if event.host_application else "?"
    except Exception:  # the sender may be gone
        app = "?"
    counts[(event.type, app)] += 1


def stop(*_):
    with open(sys.argv[1], "w") as out:
        for (kind, app), n in sorted(counts.items()):
            out.write(f"{n} {kind} {app}\n")
    pyatspi.Registry.stop()
    return GLib.SOURCE_REMOVE


pyatspi.Registry.registerEventListener(on_event, *EVENTS)
# The main loop runs in C: a GLib source, not a Python handler, sees the signal.
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, stop)
print("listening", flush=True)
pyatspi.Registry.start()
