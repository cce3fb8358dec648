#!/usr/bin/python3
"""What a screen reader does with Tarvolin, through AT-SPI: finds the fields, the Compute
button and the result pane on the accessibility bus, sets the length, presses Compute, then
reads the pane's text back (count, head, ranges inside and at the end of the result line, the
first line; each paragraph break as a line feed), moves the caret (which brings it into view)
and asks for the character extents there, selects, inserts and deletes text, and checks that
the text-change events told of the heading and of a paragraph break as a line feed, carried no U+2029 and no more
than a few thousand characters over the bus.
Usage: atspi_probe.py LENGTH. Exits non-zero with the reason on the first failure."""
import sys
import time

import pyatspi
from gi.repository import GLib

LONGEST_EVENT_TEXT = 4096

events = []


def on_event(event):
    if event.host_application is None or event.host_application.name != "tarvolin":
        return
    data = event.any_data if isinstance(event.any_data, str) else ""
    events.append((event.type, event.detail1, event.detail2, len(data), data[:64]))


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for child in node:
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def result_line(first, second, count):
    """The result line as the program writes it: terms wrap as signed 32-bit integers."""
    def wrap(v):
        return (v + 2**31) % 2**32 - 2**31
    terms = []
    a, b = first, second
    for _ in range(count):
        terms.append(str(a))
        a, b = b, wrap(a + b)
    return ", ".join(terms) + "."


length = int(sys.argv[1])
pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved")

desktop = pyatspi.Registry.getDesktop(0)
app = None
for _ in range(100):
    apps = [a for a in desktop if a is not None and a.name == "tarvolin"]
    if apps:
        app = apps[0]
        break
    time.sleep(0.1)
check(app is not None, "the program is not on the accessibility bus")

pane = find(app, "text", "Result")
first_field = find(app, "text", "1st Number in Sequence")
second_field = find(app, "text", "2nd Number in Sequence")
length_field = find(app, "text", "Sequence Length")
compute = find(app, "push button", "Compute")
check(None not in (pane, first_field, second_field, length_field, compute),
      "the pane, a field or the Compute button is missing from the accessible tree")

first = int(first_field.queryText().getText(0, -1))
second = int(second_field.queryText().getText(0, -1))
length_field.queryEditableText().setTextContents(str(length))
check(length_field.queryText().getText(0, -1) == str(length), "the length field did not take the length")

# The block as the Compute writes it; paragraph breaks read back as line feeds, as from any
# other text control.
P = "\n"
# A length of n gives the two seeds and n - 1 terms after them.
line = result_line(first, second, length + 1)
head = (f"Start of Fibonacci Sequence.{P}1st Number : {first}{P}2nd Number : {second}{P}{P}"
        f"Condition for the Sequence.{P}Sequence Length : {length}{P}Standard Sequence{P}{P}"
        f"Sequence generated result : {P}")
block = head + line + P * 3

compute.queryAction().doAction(0)
text = pane.queryText()
for _ in range(600):
    pump(0.1)
    if text.characterCount >= len(block):
        break
check(text.characterCount == len(block),
      f"the pane has {text.characterCount} characters, the block {len(block)}")

start = len(head)
end = start + len(line)
for a, b in [(0, start + 40), (start + len(line) // 2, start + len(line) // 2 + 60), (end - 50, len(block))]:
    got = text.getText(a, b)
    check(got == block[a:b], f"characters {a}..{b} read {got[:80]!r}, expected {block[a:b][:80]!r}")

got, line_start, line_end = text.getTextAtOffset(2, pyatspi.TEXT_BOUNDARY_LINE_START)
check((got, line_start, line_end) == ("Start of Fibonacci Sequence.\n", 0, 29),
      f"the first line reads {got!r} at {line_start}..{line_end}")

text.setCaretOffset(start + 10)
pump(0.3)
check(text.caretOffset == start + 10, f"the caret is at {text.caretOffset}, set to {start + 10}")
# The Compute left the view at the block's end; a caret set at the result line's start brings
# that line into view, and its characters lie inside the pane on the screen.
x, y, w, h = text.getCharacterExtents(start + 10, pyatspi.DESKTOP_COORDS)
px, py, pw, ph = pane.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
check(w > 0 and h > 0 and px <= x and x + w <= px + pw and py <= y and y + h <= py + ph,
      f"the box {(x, y, w, h)} of the character at the caret is not inside the pane {(px, py, pw, ph)}")
check(text.setSelection(0, start, start + 5) or text.addSelection(start, start + 5), "no selection was made")
check(text.getNSelections() == 1 and tuple(text.getSelection(0)) == (start, start + 5),
      f"the selection reads {text.getNSelections()} {tuple(text.getSelection(0))}")

editable = pane.queryEditableText()
middle = start + len(line) // 2
check(editable.insertText(middle, "Z", 1), "inserting text was refused")
pump(0.3)
check(text.getText(middle - 3, middle + 4) == block[middle - 3:middle] + "Z" + block[middle:middle + 3],
      f"after inserting Z the text reads {text.getText(middle - 3, middle + 4)!r}")
check(editable.deleteText(middle, middle + 1), "deleting text was refused")
pump(0.5)
check(text.characterCount == len(block) and text.getText(middle - 3, middle + 4) == block[middle - 3:middle + 4],
      "deleting the Z did not restore the text")

inserts = [e for e in events if e[0] == "object:text-changed:insert"]
check(any(e[1] == middle and e[3] == 1 for e in inserts), "no event told of the inserted Z")
check(any(e[0] == "object:text-caret-moved" and e[1] == start + 10 for e in events), "no event told of the caret move")
# The block goes in a line at a time: the heading and the break after it may come as two events.
check(any(e[4].startswith("Start of Fibonacci Sequence.") for e in inserts), "no event told of the heading")
check(any("\n" in e[4] for e in inserts), "no event told of a paragraph break as a line feed")
check(not any("\u2029" in e[4] for e in events), "an event carried a paragraph separator (U+2029)")
longest = max(e[3] for e in events if e[0].startswith("object:text-changed"))
check(longest <= LONGEST_EVENT_TEXT, f"a text-change event carried {longest} characters over the bus")
print(f"AT-SPI read back {text.characterCount} characters; {len(events)} events, the longest text {longest} characters")
