"""Drives the real programs from outside: a fresh Xvfb, the executable run
from its runnable folder (natively or under Wine), its window found and
measured with xdotool/xwininfo, keys pressed with xdotool (XTEST, as a
keyboard would), the close box sent as the window manager sends it, and
screenshots taken with ImageMagick."""

import ctypes
import ctypes.util
import fcntl
import io
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest

WINDOW_NAME = "vertex/fragment program demo"
PROGRAMS = ("phongdemo", "dot3demo")
WINEPREFIX = os.path.join(tempfile.gettempdir(), "velmora-wineprefix")


def linux_run_dir():
    run_dir = os.environ.get("VELMORA_RUN_DIR")
    if not run_dir or not os.path.isdir(run_dir):
        raise unittest.SkipTest("VELMORA_RUN_DIR is not set to the runnable folder")
    return run_dir


def windows_run_dir():
    """The Windows build's runnable folder, or a skip if it holds no .exe."""
    run_dir = os.environ.get("VELMORA_WINDOWS_RUN_DIR", "")
    if not os.path.isdir(run_dir) or not any(
            name.endswith(".exe") for name in os.listdir(run_dir)):
        raise unittest.SkipTest(
            "no Windows build in VELMORA_WINDOWS_RUN_DIR=%r: build it with the "
            "mingw-w64 preset first" % run_dir)
    if shutil.which("wine") is None:
        raise unittest.SkipTest("wine is not installed")
    return run_dir


class Display:
    """A fresh Xvfb screen of the given size, for one test."""

    def __init__(self, width=640, height=480):
        self.size = (width, height)
        self.number = None
        self.process = None

    def __enter__(self):
        # Xvfb picks the first free display number itself and reports it once it
        # accepts connections: choosing a number here would race with the tests
        # running beside this one (both see the number free, one server fails to
        # start, and both tests talk to the other's server until it goes away).
        # No reset when the last client leaves: the X tools come and go, and a
        # program connecting during a reset may be turned away.
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            reported = b""
            deadline = time.time() + 10
            while not reported.endswith(b"\n") and time.time() < deadline:
                ready, _, _ = select.select([read_end], [], [], 0.1)
                if ready:
                    chunk = os.read(read_end, 32)
                    if not chunk:
                        break
                    reported += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        if reported.strip().isdigit():
            self.number = int(reported)
            return self
        self.__exit__(None, None, None)
        raise RuntimeError("Xvfb did not start")

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return False

    @property
    def name(self):
        return ":%d" % self.number

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("VELMORA_MESSAGE_BOXES", None)
        if extra:
            env.update(extra)
        return env

    def run(self, *args, check=True):
        """Runs an X tool on this display and returns its standard output."""
        result = subprocess.run(list(args), env=self.env(), capture_output=True, text=True,
                                timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    # Windows -----------------------------------------------------------

    def find_windows(self, name):
        """Ids of all windows whose name contains name. (xwininfo's tree, since
        xdotool's search misses the SDL message box window.)"""
        out = self.run("xwininfo", "-root", "-tree", check=False)
        found = []
        for match in re.finditer(r'^\s+(0x[0-9a-f]+) "(.*)":', out, re.M):
            if name in match.group(2):
                found.append(int(match.group(1), 16))
        return found

    def all_windows(self):
        out = self.run("xwininfo", "-root", "-tree", check=False)
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M)]

    def wait_for_window(self, name, timeout=20, viewable=True, program=None):
        """The id of a (mapped) window whose name contains name."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for window in self.find_windows(name):
                try:
                    info = self.geometry(window)
                except RuntimeError:
                    continue
                if not viewable or info["map_state"] == "IsViewable":
                    return window
            if program is not None and program.exited():
                raise AssertionError("the program ended (exit code %s) before a window "
                                     "named %r appeared; stderr:\n%s"
                                     % (program.returncode(), name, program.stderr()))
            time.sleep(0.1)
        raise AssertionError("no window named %r within %ss" % (name, timeout))

    def wait_for_drawing(self, window, timeout=60, program=None):
        """Waits until the window shows frames that change: the program's loop
        is running, so a key pressed now is seen (on a loaded machine the
        first frames can take seconds)."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            if program is not None and program.exited():
                raise AssertionError("the program ended (exit code %s) before drawing; "
                                     "stderr:\n%s" % (program.returncode(), program.stderr()))
            try:
                shot = self.screenshot(window)
            except subprocess.CalledProcessError:
                shot = None
            if shot is not None and frame_problem(shot) is None:
                if last is not None and shot.tobytes() != last:
                    return
                last = shot.tobytes()
            time.sleep(0.3)
        raise AssertionError("window %s shows no changing frames within %ss" % (window, timeout))

    def wait_until_gone(self, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.all_windows():
                return True
            time.sleep(0.1)
        return False

    def window_name(self, window):
        return self.run("xdotool", "getwindowname", str(window)).strip()

    def geometry(self, window):
        out = self.run("xwininfo", "-id", str(window))
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(label), out, re.M)
            fields[key] = int(match.group(1))
        fields["map_state"] = re.search(r"Map State:\s*(\w+)", out).group(1)
        return fields

    def client_window(self, window):
        """The largest viewable descendant of a window (Wine draws its own frame
        around a child holding the client area), or the window itself."""
        best = window
        best_area = 0
        out = self.run("xwininfo", "-id", str(window), "-tree", check=False)
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?: \(.*?\)\s+(\d+)x(\d+)\+", out, re.M):
            area = int(match.group(2)) * int(match.group(3))
            child = int(match.group(1), 16)
            if area > best_area and self.geometry(child)["map_state"] == "IsViewable":
                best, best_area = child, area
        return best

    # Input -------------------------------------------------------------

    def focus(self, window):
        # No window manager runs here, so set the input focus directly.
        self.run("xdotool", "windowfocus", "--sync", str(window), check=False)
        self.run("xdotool", "windowfocus", str(window), check=False)
        time.sleep(0.2)

    def key_down(self, key):
        self.run("xdotool", "keydown", key)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def press(self, key, window=None, hold=0.4, program=None):
        """Presses and releases a key, held long enough for the program to see
        the key down on its own (a press whose release waits in the same pass
        has no effect by design), and shorter than the auto-repeat delay.
        Given the program, first waits until the window shows changing frames:
        a window just made can take longer for its first frames than the key
        is held."""
        if program is not None:
            self.wait_for_drawing(window, program=program)
        if window is not None:
            self.focus(window)
        self.key_down(key)
        time.sleep(hold)
        self.key_up(key)

    def close_window(self, window):
        """What the window manager does for the close box: a WM_DELETE_WINDOW
        client message to the window."""
        send_delete_window(self.name, window)

    # Pixels ------------------------------------------------------------

    def screenshot(self, window=None):
        from PIL import Image
        target = "root" if window is None else str(window)
        data = subprocess.run(["import", "-window", target, "png:-"], env=self.env(),
                              capture_output=True, timeout=30, check=True).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def cursor_hidden(self):
        """True when the pointer's current cursor image is fully transparent."""
        return cursor_is_blank(self.name)


class Program:
    """One run of an executable, with its standard error kept. Each run works
    in a folder of its own that links to the runnable folder's data/ and
    programs/: what a run writes there (extension.txt) is its own, whatever
    runs beside it, and a file found there was written by this run."""

    def __init__(self, display, name, windows=False, extra_env=None):
        self.display = display
        self.stderr_file = tempfile.TemporaryFile(mode="w+b")
        self.wine = None
        run_dir = os.path.abspath(windows_run_dir() if windows else linux_run_dir())
        self.work_dir = tempfile.mkdtemp(prefix="velmora-run-")
        try:
            for folder in ("data", "programs"):
                os.symlink(os.path.join(run_dir, folder), self.path(folder))
            if windows:
                self.wine = WineSession(display)
                env = self.wine.__enter__()
                args = ["wine", os.path.join(run_dir, name + ".exe")]
            else:
                env = display.env()
                args = [os.path.join(run_dir, name)]
            if extra_env:
                env.update(extra_env)
            self.process = subprocess.Popen(args, cwd=self.work_dir, env=env,
                                            stdout=subprocess.DEVNULL, stderr=self.stderr_file)
        except BaseException:
            self._release()
            raise

    def path(self, name):
        """A file of this run's working folder."""
        return os.path.join(self.work_dir, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        self.stderr_file.close()
        return False

    def exited(self):
        return self.process.poll() is not None

    def returncode(self):
        return self.process.poll()

    def wait(self, timeout=20):
        """The exit code; fails the test if the program does not end in time."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the program did not end within %ss; stderr:\n%s"
                                 % (timeout, self.stderr()))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._release()

    def _release(self):
        if self.wine is not None:
            self.wine.__exit__(None, None, None)
            self.wine = None
        if self.work_dir is not None:
            shutil.rmtree(self.work_dir, True)
            self.work_dir = None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")


class WineSession:
    """The shared Wine prefix, held by one run at a time: across test scripts
    and across test runs of different build trees, which no test scheduler
    sees together. Entering yields the environment for Wine on the display;
    leaving ends the prefix's wineserver and what still runs under it (it
    outlives its last program for a while and keeps the screen it was started
    on: the next run, on a screen of its own, must start a fresh one)."""

    def __init__(self, display):
        self.env = display.env({"WINEPREFIX": WINEPREFIX, "WINEDEBUG": "-all",
                                "WINEDLLOVERRIDES": "mscoree,mshtml="})
        self.lock = None

    def __enter__(self):
        self.lock = open(WINEPREFIX + ".lock", "a")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        try:
            if not os.path.exists(os.path.join(WINEPREFIX, "system.reg")):
                subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=300)
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self.env

    def __exit__(self, *exc):
        if self.lock is None:
            return False
        try:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=60,
                           stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        finally:
            self.lock.close()
            self.lock = None
        return False


# libX11 through ctypes --------------------------------------------------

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


def _xlib():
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


def send_delete_window(display_name, window):
    x = _xlib()
    dpy = x.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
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
    finally:
        x.XCloseDisplay(dpy)


def cursor_is_blank(display_name):
    x = _xlib()
    fixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError("cannot open display %s" % display_name)
    try:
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
    finally:
        x.XCloseDisplay(dpy)


# Frame checks -------------------------------------------------------------

CLEAR_COLOUR = (51, 51, 77)


def frame_problem(image):
    """None if the picture looks like a rendered frame, else what is wrong:
    mostly black, or one flat colour other than the clear colour."""
    pixels = list(image.getdata())
    black = sum(1 for p in pixels if p == (0, 0, 0))
    if black > len(pixels) // 2:
        return "%d of %d pixels are black" % (black, len(pixels))
    colours = image.getcolors(maxcolors=4)
    if colours is not None and len(colours) == 1:
        colour = colours[0][1]
        if any(abs(a - b) > 2 for a, b in zip(colour, CLEAR_COLOUR)):
            return "the frame is one flat colour %r" % (colour,)
    return None


def main():
    unittest.main(verbosity=2)
