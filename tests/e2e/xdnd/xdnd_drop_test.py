#!/usr/bin/python3
"""A Linux user drags files from a file manager onto Quorvel's window.

This plays the file manager's side of the X drag-and-drop protocol (XDND) against the real
Quorvel.exe under Wine, which turns the drop into WM_DROPFILES for the program. The settings
file is written here, with its protected template computed independently of the program
(Base64 of the Shift-JIS bytes, MD5 of those bytes and the salt); AutoClip is on, so the pane's
lines come back on the X clipboard.

Usage: xdnd_drop_test.py <Quorvel.exe> <work folder>   (DISPLAY and the Wine bench set up)
"""
import base64
import hashlib
import os
import shutil
import subprocess
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display
from Xlib.protocol import event

SALT = b"Checksum-Salt(z) 2005 ZarnikWorkshop~settings~guards/"
XDND_VERSION = 5


def protected(text):
    raw = text.encode("cp932")
    return base64.b64encode(raw).decode("ascii"), hashlib.md5(raw + SALT).hexdigest()


def write_ini(path, template):
    value, checksum = protected(template)
    lines = [
        "[CSUTUM]",
        "AUTO_CLIP=1",
        "FOLDER_SEARCH=1",
        "FORMAT=" + value,
        "FORMAT_CHECKSUM=" + checksum,
    ]
    with open(path, "w", newline="") as ini:
        ini.write("\r\n".join(lines) + "\r\n")


def find_window(d, name, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        stack = [d.screen().root]
        while stack:
            window = stack.pop()
            try:
                if window.get_wm_name() == name and window.get_attributes().map_state == X.IsViewable:
                    return window
                stack.extend(window.query_tree().children)
            except Exception:  # windows come and go while we look
                pass
        time.sleep(0.2)
    raise AssertionError("no window named %r appeared" % name)


def xdnd_aware_window(d, window):
    aware = d.intern_atom("XdndAware")
    while window:
        if window.get_full_property(aware, X.AnyPropertyType):
            return window
        window = window.query_tree().parent
    raise AssertionError("the window takes no drops (no XdndAware)")


class DragSource:
    def __init__(self, d, uris):
        self.d = d
        self.atom = {n: d.intern_atom(n) for n in (
            "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndLeave",
            "XdndSelection", "XdndActionCopy", "text/uri-list")}
        self.window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.payload = "".join(u + "\r\n" for u in uris).encode("utf-8")

    def send(self, target, name, data):
        message = event.ClientMessage(window=target, client_type=self.atom[name],
                                      data=(32, [self.window.id] + data))
        target.send_event(message, event_mask=0)
        self.d.flush()

    def serve_selection(self, request):
        ok = request.target == self.atom["text/uri-list"]
        if ok:
            request.requestor.change_property(request.property, request.target, 8, self.payload)
        reply = event.SelectionNotify(time=request.time, requestor=request.requestor,
                                      selection=request.selection, target=request.target,
                                      property=request.property if ok else X.NONE)
        request.requestor.send_event(reply)
        self.d.flush()

    def wait_for(self, name, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.SelectionRequest:
                    self.serve_selection(e)
                elif e.type == X.ClientMessage and e.client_type == self.atom[name]:
                    return e
            time.sleep(0.01)
        raise AssertionError("no %s from the drop target" % name)

    def drop(self, target, x, y):
        self.window.set_selection_owner(self.atom["XdndSelection"], X.CurrentTime)
        self.send(target, "XdndEnter", [XDND_VERSION << 24, self.atom["text/uri-list"], 0, 0])
        self.send(target, "XdndPosition", [0, (x << 16) | y, X.CurrentTime,
                                           self.atom["XdndActionCopy"]])
        status = self.wait_for("XdndStatus")
        if not status.data[1][1] & 1:
            raise AssertionError("the window refused the drop")
        self.send(target, "XdndDrop", [0, X.CurrentTime, 0, 0])
        self.wait_for("XdndFinished")


def clipboard_text(d, owner_window, timeout=10):
    clipboard, utf8 = d.intern_atom("CLIPBOARD"), d.intern_atom("UTF8_STRING")
    prop = d.intern_atom("QUORVEL_CLIP")
    deadline = time.time() + timeout
    while time.time() < deadline:
        owner_window.convert_selection(clipboard, utf8, prop, X.CurrentTime)
        d.flush()
        wait_until = time.time() + 2
        while time.time() < wait_until:
            if d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionNotify and e.property != X.NONE:
                    value = owner_window.get_full_property(prop, X.AnyPropertyType)
                    if value is not None:
                        data = value.value
                        return data.decode("utf-8") if isinstance(data, bytes) else str(data)
                if e.type == X.SelectionNotify:
                    break
            else:
                time.sleep(0.01)
        time.sleep(0.2)
    return None


def main():
    exe, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "表", "ソース"))
    files = [os.path.join(work, "表", "ソース", "main.c"), os.path.join(work, "読んで.txt")]
    for f in files:
        with open(f, "w") as out:
            out.write("x")
    shutil.copy(exe, os.path.join(work, "Quorvel.exe"))
    write_ini(os.path.join(work, "Quorvel.ini"), "$FileName\\t$FileExt")

    quorvel = subprocess.Popen([os.environ.get("WINELOADER", "wine"),
                                os.path.join(work, "Quorvel.exe")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        d = display.Display()
        top = find_window(d, "Quorvel")
        target = xdnd_aware_window(d, top)
        geometry = top.get_geometry()
        origin = top.translate_coords(d.screen().root, 0, 0)
        # The middle of the window, in root coordinates: over the pane.
        x = -origin.x + geometry.width // 2
        y = -origin.y + geometry.height // 2
        uris = ["file://" + urllib.parse.quote(os.path.join(work, "表")),
                "file://" + urllib.parse.quote(files[1])]
        DragSource(d, uris).drop(target, x, y)
        text = clipboard_text(d, d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent))
        # Wine hands X the whole clipboard block, whose size may exceed the text: the text
        # ends at its first zero character, as for any Windows program reading it.
        if text is not None:
            text = text.split("\x00")[0]
        expected = "main.c\tc\r\n読んで.txt\ttxt\r\n"
        if text is None or text.replace("\r\n", "\n") != expected.replace("\r\n", "\n"):
            print("FAILED: the pane's lines on the clipboard were %r, expected %r" % (text, expected))
            return 1
        print("passed: a drop from X reached the pane: %r" % text)
        return 0
    finally:
        quorvel.kill()
        quorvel.wait()


if __name__ == "__main__":
    sys.exit(main())
