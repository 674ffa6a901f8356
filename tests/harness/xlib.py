"""libX11 and libXfixes through ctypes, for what the X tools cannot do."""

import contextlib
import ctypes
import ctypes.util
import time


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XFree.argtypes = [ctypes.c_void_p]
    return lib


@contextlib.contextmanager
def _connection(x, display_name):
    """A connection to the display, closed when the block is left."""
    dpy = x.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
        yield dpy
    finally:
        x.XCloseDisplay(dpy)


def send_delete_window(display_name, window):
    x = xlib()
    with _connection(x, display_name) as dpy:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x.XFlush(dpy)


def cursor_is_blank(display_name):
    x = xlib()
    fixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    with _connection(x, display_name) as dpy:
        image = fixes.XFixesGetCursorImage(dpy)
        if not image:
            raise RuntimeError("XFixesGetCursorImage failed")
        try:
            cursor = image.contents
            count = cursor.width * cursor.height
            # Each pixel is ARGB in an unsigned long; alpha 0 everywhere is blank.
            return all((cursor.pixels[i] >> 24) & 0xFF == 0 for i in range(count))
        finally:
            x.XFree(image)


def auto_repeat_off(display_name):
    """Turns the server's key auto-repeat off."""
    x = xlib()
    x.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
    with _connection(x, display_name) as dpy:
        x.XAutoRepeatOff(dpy)
        x.XFlush(dpy)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def window_alphas(display_name, window):
    """The alpha byte of every pixel of a 32-deep window, row by row, as a
    compositing manager reads it; None for a window of another depth, which
    has no alpha to read."""
    x = xlib()
    x.XGetImage.restype = ctypes.POINTER(_XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
        [ctypes.POINTER(ctypes.c_ulong)] + [ctypes.POINTER(ctypes.c_int)] * 2 + \
        [ctypes.POINTER(ctypes.c_uint)] * 4
    with _connection(x, display_name) as dpy:
        root = ctypes.c_ulong()
        left, top = ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = (ctypes.c_uint() for _ in range(4))
        if not x.XGetGeometry(dpy, window, ctypes.byref(root), ctypes.byref(left),
                              ctypes.byref(top), ctypes.byref(width), ctypes.byref(height),
                              ctypes.byref(border), ctypes.byref(depth)):
            raise RuntimeError("XGetGeometry failed for window %s" % window)
        if depth.value != 32:
            return None
        all_planes = (1 << 64) - 1
        image = x.XGetImage(dpy, window, 0, 0, width.value, height.value, all_planes,
                            2)  # ZPixmap
        if not image:
            raise RuntimeError("XGetImage failed for window %s" % window)
        try:
            picture = image.contents
            if picture.bits_per_pixel != 32:
                raise RuntimeError("a 32-deep window with %d bits a pixel"
                                   % picture.bits_per_pixel)
            data = ctypes.string_at(picture.data, picture.bytes_per_line * picture.height)
            # The top byte of each 32-bit pixel, in the image's byte order.
            offset = 0 if picture.byte_order == 1 else 3  # MSBFirst : LSBFirst
            alphas = bytearray()
            for row in range(picture.height):
                start = row * picture.bytes_per_line + offset
                alphas += data[start:start + 4 * picture.width:4]
            return bytes(alphas)
        finally:
            x.XFree(ctypes.c_void_p(picture.data))
            x.XFree(image)


class _XRRModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint),
                ("hSyncEnd", ctypes.c_uint), ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint),
                ("vSyncStart", ctypes.c_uint), ("vSyncEnd", ctypes.c_uint),
                ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class _XRRScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong)),
                ("nmode", ctypes.c_int), ("modes", ctypes.POINTER(_XRRModeInfo))]


class _XRRCrtcInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_uint), ("height", ctypes.c_uint), ("mode", ctypes.c_ulong),
                ("rotation", ctypes.c_ushort), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("rotations", ctypes.c_ushort),
                ("npossible", ctypes.c_int), ("possible", ctypes.POINTER(ctypes.c_ulong))]


def _xrandr():
    x = xlib()
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    r = ctypes.CDLL(ctypes.util.find_library("Xrandr") or "libXrandr.so.2")
    r.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(_XRRScreenResources)
    r.XRRGetScreenResourcesCurrent.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    r.XRRGetCrtcInfo.restype = ctypes.POINTER(_XRRCrtcInfo)
    r.XRRGetCrtcInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XRRScreenResources),
                                 ctypes.c_ulong]
    r.XRRFreeScreenResources.argtypes = [ctypes.POINTER(_XRRScreenResources)]
    r.XRRFreeCrtcInfo.argtypes = [ctypes.POINTER(_XRRCrtcInfo)]
    r.XRRCreateMode.restype = ctypes.c_ulong
    r.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XRRModeInfo)]
    r.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    return x, r


def screen_mode(display_name):
    """(width, height) of the screen and of the mode its first lit CRTC shows;
    the mode is None while every CRTC is dark, as each is for a moment while
    another client sets a mode, so that a caller polling for a mode waits on."""
    x, r = _xrandr()
    with _connection(x, display_name) as dpy:
        screen = x.XDefaultScreen(dpy)
        size = (x.XDisplayWidth(dpy, screen), x.XDisplayHeight(dpy, screen))
        resources = r.XRRGetScreenResourcesCurrent(dpy, x.XDefaultRootWindow(dpy))
        try:
            for i in range(resources.contents.ncrtc):
                crtc = r.XRRGetCrtcInfo(dpy, resources, resources.contents.crtcs[i])
                try:
                    if crtc.contents.mode:
                        return size, (crtc.contents.width, crtc.contents.height)
                finally:
                    r.XRRFreeCrtcInfo(crtc)
        finally:
            r.XRRFreeScreenResources(resources)
        return size, None


class ExtraMode:
    """A 640 x 480 mode (the VESA timing) added to the screen's output, so that
    the screen offers it beside its own size. The server drops a mode with the
    connection that made it: this one is held until the object is left."""

    def __init__(self, display_name):
        self.display_name = display_name
        self.dpy = None

    def __enter__(self):
        x, r = _xrandr()
        self.x = x
        self.dpy = x.XOpenDisplay(self.display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display %s" % self.display_name)
        root = x.XDefaultRootWindow(self.dpy)
        resources = r.XRRGetScreenResourcesCurrent(self.dpy, root)
        try:
            output = resources.contents.outputs[0]
        finally:
            r.XRRFreeScreenResources(resources)
        name = b"640x480"
        mode = _XRRModeInfo(0, 640, 480, 25175000, 656, 752, 800, 0, 490, 492, 525, name,
                            len(name), 0)
        r.XRRAddOutputMode(self.dpy, output, r.XRRCreateMode(self.dpy, root, ctypes.byref(mode)))
        x.XSync(self.dpy, 0)
        return self

    def __exit__(self, *exc):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None
        return False

    def abandon(self):
        """Before the server goes away: Xlib would end this process at the
        next use of a lost connection, so this one is never used again."""
        self.dpy = None


def screen_millimetres(display_name):
    """The screen's physical size as the server reports it now."""
    x = xlib()
    x.XDefaultScreen.argtypes = [ctypes.c_void_p]
    x.XDisplayWidthMM.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDisplayHeightMM.argtypes = [ctypes.c_void_p, ctypes.c_int]
    with _connection(x, display_name) as dpy:
        screen = x.XDefaultScreen(dpy)
        return (x.XDisplayWidthMM(dpy, screen), x.XDisplayHeightMM(dpy, screen))


def set_screen_mode(display_name, width, height):
    """What a user's own mode switch does: the first lit CRTC off, the screen
    sized to the mode, the CRTC on in the output's mode of that size."""
    x, r = _xrandr()
    x.XDisplayWidthMM.argtypes = [ctypes.c_void_p, ctypes.c_int]
    r.XRRSetScreenSize.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_int]
    r.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XRRScreenResources),
                                   ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_ulong, ctypes.c_ushort,
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    with _connection(x, display_name) as dpy:
        root = x.XDefaultRootWindow(dpy)
        screen = x.XDefaultScreen(dpy)
        # The screen's pixels keep their size.
        mm_per_pixel = x.XDisplayWidthMM(dpy, screen) / x.XDisplayWidth(dpy, screen)
        resources = r.XRRGetScreenResourcesCurrent(dpy, root)
        try:
            modes = [resources.contents.modes[i] for i in range(resources.contents.nmode)]
            wanted = [m.id for m in modes if (m.width, m.height) == (width, height)]
            if not wanted:
                raise RuntimeError("no %dx%d mode on %s" % (width, height, display_name))
            for i in range(resources.contents.ncrtc):
                crtc_id = resources.contents.crtcs[i]
                crtc = r.XRRGetCrtcInfo(dpy, resources, crtc_id)
                try:
                    if not crtc.contents.mode:
                        continue
                    r.XRRSetCrtcConfig(dpy, resources, crtc_id, 0, 0, 0, 0, 1, None, 0)
                    r.XRRSetScreenSize(dpy, root, width, height, round(width * mm_per_pixel),
                                       round(height * mm_per_pixel))
                    r.XRRSetCrtcConfig(dpy, resources, crtc_id, 0, 0, 0, wanted[0],
                                       crtc.contents.rotation, crtc.contents.outputs,
                                       crtc.contents.noutput)
                    x.XSync(dpy, 0)
                    return
                finally:
                    r.XRRFreeCrtcInfo(crtc)
            raise RuntimeError("no lit CRTC on %s" % display_name)
        finally:
            r.XRRFreeScreenResources(resources)


def _keyboard_calls():
    x = xlib()
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XkbKeycodeToKeysym.restype = ctypes.c_ulong
    x.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]
    x.XKeysymToString.restype = ctypes.c_char_p
    x.XKeysymToString.argtypes = [ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return x


def keycode_of(display_name, keysym_name):
    """The keycode of the (first) key that types keysym_name in the current
    layout, 0 when none does."""
    x = _keyboard_calls()
    with _connection(x, display_name) as dpy:
        return x.XKeysymToKeycode(dpy, x.XStringToKeysym(keysym_name.encode()))


def keysym_name_of(display_name, keycode):
    """The name of what a key types unshifted in the current layout."""
    x = _keyboard_calls()
    with _connection(x, display_name) as dpy:
        name = x.XKeysymToString(x.XkbKeycodeToKeysym(dpy, keycode, 0, 0))
        return name.decode() if name else None


def press_keycode(display_name, keycode, hold):
    """Presses and releases the key at a keycode, whatever it types, as a
    keyboard would (XTEST)."""
    key_events(display_name, [(0, keycode, True), (hold, keycode, False)])


def key_events(display_name, events):
    """Presses (True) and releases (False) keys by keycode at given seconds
    from now, as a keyboard would (XTEST): a list of (time, keycode, down)."""
    x = _keyboard_calls()
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    with _connection(x, display_name) as dpy:
        start = time.monotonic()
        for at, keycode, down in sorted(events, key=lambda e: e[0]):
            time.sleep(max(0.0, start + at - time.monotonic()))
            xtst.XTestFakeKeyEvent(dpy, keycode, 1 if down else 0, 0)
            x.XSync(dpy, 0)
