#!/usr/bin/env python3
"""Waits until the desktop on $DISPLAY is ready for the client: a window
manager owns the screen (the root window's _NET_SUPPORTING_WM_CHECK names a
live window, which names itself the same way) and answers (asked for the
frame extents of a window not yet shown, it sets them on the window: openbox
names its check window before it has started and drops what is asked of it
meanwhile, a window mapped then is never shown) and, with --tray, the
notification area's selection (_NET_SYSTEM_TRAY_S<screen>) has an owner.
Exits 0 once it is, 1 with the reason on standard error when the bound
passes first or a program named by its process id ends before it is ready.

Usage: desktop-ready.py [--bound SECONDS] [--window-manager PID] [--tray PID]
"""
import argparse
import ctypes
import ctypes.util
import os
import struct
import sys
import time


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class AtomReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("atom", ctypes.c_uint32)]


class PropertyReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("format", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("type", ctypes.c_uint32), ("bytes_after", ctypes.c_uint32),
                ("value_len", ctypes.c_uint32), ("pad0", ctypes.c_uint8 * 12)]


class OwnerReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("owner", ctypes.c_uint32)]


ATOM_CARDINAL = 6
ATOM_WINDOW = 33
CLIENT_MESSAGE = 33
WINDOW_CLASS_INPUT_OUTPUT = 1
SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)  # substructure notify and redirect


class Display:
    def __init__(self, name):
        self.xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
        self.libc = ctypes.CDLL(None)
        x = self.xcb
        x.xcb_connect.restype = ctypes.c_void_p
        x.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
        x.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
        x.xcb_disconnect.argtypes = [ctypes.c_void_p]
        x.xcb_get_setup.restype = ctypes.c_void_p
        x.xcb_get_setup.argtypes = [ctypes.c_void_p]
        x.xcb_setup_roots_iterator.restype = ScreenIterator
        x.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        x.xcb_screen_next.argtypes = [ctypes.POINTER(ScreenIterator)]
        x.xcb_intern_atom.restype = Cookie
        x.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
        x.xcb_intern_atom_reply.restype = ctypes.POINTER(AtomReply)
        x.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
        x.xcb_get_property.restype = Cookie
        x.xcb_get_property.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                       ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32]
        x.xcb_get_property_reply.restype = ctypes.POINTER(PropertyReply)
        x.xcb_get_property_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
        x.xcb_get_property_value.restype = ctypes.POINTER(ctypes.c_uint32)
        x.xcb_get_property_value.argtypes = [ctypes.POINTER(PropertyReply)]
        x.xcb_get_selection_owner.restype = Cookie
        x.xcb_get_selection_owner.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        x.xcb_get_selection_owner_reply.restype = ctypes.POINTER(OwnerReply)
        x.xcb_get_selection_owner_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
        x.xcb_generate_id.restype = ctypes.c_uint32
        x.xcb_generate_id.argtypes = [ctypes.c_void_p]
        x.xcb_create_window.restype = Cookie
        x.xcb_create_window.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                        ctypes.c_int16, ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16,
                                        ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32, ctypes.c_uint32,
                                        ctypes.c_void_p]
        x.xcb_destroy_window.restype = Cookie
        x.xcb_destroy_window.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        x.xcb_send_event.restype = Cookie
        x.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                     ctypes.c_char_p]
        x.xcb_flush.argtypes = [ctypes.c_void_p]
        self.libc.free.argtypes = [ctypes.c_void_p]
        screen = ctypes.c_int(0)
        self.c = x.xcb_connect(name.encode(), ctypes.byref(screen))
        if not self.c or x.xcb_connection_has_error(self.c):
            raise OSError("cannot connect to the X server on " + name)
        it = x.xcb_setup_roots_iterator(x.xcb_get_setup(self.c))
        for _ in range(screen.value):
            x.xcb_screen_next(ctypes.byref(it))
        if it.rem <= 0:
            raise OSError("the X server on %s has no screen %d" % (name, screen.value))
        self.screen = screen.value
        self.root = it.data[0]  # xcb_screen_t begins with its root window

    def close(self):
        if hasattr(self, "probe"):
            self.xcb.xcb_destroy_window(self.c, self.probe)
            self.xcb.xcb_flush(self.c)
        self.xcb.xcb_disconnect(self.c)

    def atom(self, name):
        reply = self.xcb.xcb_intern_atom_reply(
            self.c, self.xcb.xcb_intern_atom(self.c, 0, len(name), name.encode()), None)
        if not reply:
            return 0
        value = reply.contents.atom
        self.libc.free(reply)
        return value

    def window_property(self, window, prop):
        # A window that no longer exists answers with an error: no reply.
        reply = self.xcb.xcb_get_property_reply(
            self.c, self.xcb.xcb_get_property(self.c, 0, window, prop, ATOM_WINDOW, 0, 1), None)
        if not reply:
            return 0
        r = reply.contents
        value = 0
        if r.type == ATOM_WINDOW and r.format == 32 and r.value_len >= 1:
            value = self.xcb.xcb_get_property_value(reply)[0]
        self.libc.free(reply)
        return value

    def window_manager_owns_screen(self):
        check = self.atom("_NET_SUPPORTING_WM_CHECK")
        named = self.window_property(self.root, check) if check else 0
        return named != 0 and self.window_property(named, check) == named

    def cardinal_count(self, window, prop):
        reply = self.xcb.xcb_get_property_reply(
            self.c, self.xcb.xcb_get_property(self.c, 0, window, prop, ATOM_CARDINAL, 0, 4), None)
        if not reply:
            return 0
        r = reply.contents
        count = r.value_len if r.type == ATOM_CARDINAL and r.format == 32 else 0
        self.libc.free(reply)
        return count

    def window_manager_answers(self):
        """Asks the window manager for the frame extents of a window of ours
        (again each time the last question has gone unanswered for 0.1 s);
        whether it has answered."""
        if not hasattr(self, "probe"):
            self.extents = self.atom("_NET_FRAME_EXTENTS")
            self.request = self.atom("_NET_REQUEST_FRAME_EXTENTS")
            self.probe = self.xcb.xcb_generate_id(self.c)
            self.xcb.xcb_create_window(self.c, 0, self.probe, self.root, 0, 0, 1, 1, 0, WINDOW_CLASS_INPUT_OUTPUT,
                                       0, 0, None)
            self.asked = 0.0
        if self.cardinal_count(self.probe, self.extents) == 4:
            return True
        if time.monotonic() - self.asked > 0.1:
            # A client message: type 33, format 32, the window, the message
            # type, five empty longs.
            event = struct.pack("=BBHII20x", CLIENT_MESSAGE, 32, 0, self.probe, self.request)
            self.xcb.xcb_send_event(self.c, 0, self.root, SUBSTRUCTURE_MASKS, event)
            self.xcb.xcb_flush(self.c)
            self.asked = time.monotonic()
        return False

    def tray_host_owns_selection(self):
        selection = self.atom("_NET_SYSTEM_TRAY_S%d" % self.screen)
        if not selection:
            return False
        reply = self.xcb.xcb_get_selection_owner_reply(
            self.c, self.xcb.xcb_get_selection_owner(self.c, selection), None)
        if not reply:
            return False
        owner = reply.contents.owner
        self.libc.free(reply)
        return owner != 0


def ended(pid):
    """Whether the process is gone or only a zombie waiting to be reaped."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rfind(")") + 2:].startswith("Z")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bound", type=float, default=30.0)
    parser.add_argument("--window-manager", type=int, metavar="PID")
    parser.add_argument("--tray", type=int, metavar="PID")
    args = parser.parse_args()
    display = os.environ.get("DISPLAY", "")
    if not display:
        print("desktop-ready: DISPLAY is not set", file=sys.stderr)
        return 1
    try:
        d = Display(display)
    except OSError as e:
        print("desktop-ready: %s" % e, file=sys.stderr)
        return 1
    waits = []
    if args.window_manager:
        waits.append(("the window manager", "take the screen", args.window_manager, d.window_manager_owns_screen))
        waits.append(("the window manager", "answer a request for frame extents", args.window_manager,
                      d.window_manager_answers))
    if args.tray:
        waits.append(("the tray host", "take the notification area's selection", args.tray,
                      d.tray_host_owns_selection))
    deadline = time.monotonic() + args.bound
    try:
        for who, what, pid, ready in waits:
            while not ready():
                if ended(pid):
                    print("desktop-ready: %s ended before it could %s" % (who, what), file=sys.stderr)
                    return 1
                if time.monotonic() > deadline:
                    print("desktop-ready: %s did not %s within %g s" % (who, what, args.bound), file=sys.stderr)
                    return 1
                time.sleep(0.02)
    finally:
        d.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
