"""A Wayland compositor of its own for one test: weston with its X11 backend
on a Display, so that the programs run as native Wayland clients (no
DISPLAY) while keys still come from xdotool, through weston's window."""

import os
import shutil
import subprocess
import tempfile
import time

from .display import end_server


class Weston:
    """weston on a Display. env() is what a native Wayland client gets; the
    X window weston draws its output into takes the keys and the pictures."""

    def __init__(self, display, width=800, height=600):
        self.display = display
        self.size = (width, height)
        self.runtime_dir = None
        self.process = None
        self.window = None
        self.log_file = None

    def __enter__(self):
        if shutil.which("weston") is None:
            raise RuntimeError("weston is not installed")
        self.runtime_dir = tempfile.mkdtemp(prefix="velmora-wayland-")
        # Key repeat is the client's on Wayland, after weston's 400 ms by
        # default: about as long as a press is held, so a press could act
        # twice. Here it waits long enough for a press held through a slow
        # frame (SLOW_FRAME_KEY_HOLD).
        config = os.path.join(self.runtime_dir, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[keyboard]\nrepeat-delay=5000\n")
        env = self.display.env({"XDG_RUNTIME_DIR": self.runtime_dir})
        self.log_file = tempfile.TemporaryFile(mode="w+b")
        self.process = subprocess.Popen(
            ["weston", "--config=" + config, "--idle-time=0", "--backend=x11-backend.so",
             "--use-pixman", "--socket=wayland-velmora", "--width=%d" % self.size[0],
             "--height=%d" % self.size[1]],
            env=env, stdout=subprocess.DEVNULL, stderr=self.log_file)
        try:
            deadline = time.time() + 30
            while time.time() < deadline and self.window is None:
                if self.process.poll() is not None:
                    raise RuntimeError("weston ended with %s:\n%s"
                                       % (self.process.returncode, self.log()))
                if os.path.exists(os.path.join(self.runtime_dir, "wayland-velmora")):
                    found = self.display.run("xdotool", "search", "--classname", "weston",
                                             check=False).split()
                    if found:
                        self.window = int(found[0])
                time.sleep(0.1)
            if self.window is None:
                raise RuntimeError("weston did not start within 30 s")
            # Once, before any client: weston hands the keyboard to its
            # clients only while its X window has the focus, and moving the
            # focus onto it again later can leave the client without it.
            self.display.focus(self.window)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def wait_for_desktop(self, timeout=30):
        """Waits until weston's panel is drawn: its launcher icon at the
        output's top left."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            corner = self.display.screenshot(self.window).crop((0, 0, 24, 24))
            if corner.getcolors(maxcolors=1) is None:
                return
            time.sleep(0.2)
        raise RuntimeError("weston's panel did not appear within %ss" % timeout)

    def log(self):
        self.log_file.seek(0)
        return self.log_file.read().decode("utf-8", "replace")

    def __exit__(self, *exc):
        end_server(self.process, 10)
        if self.runtime_dir:
            shutil.rmtree(self.runtime_dir, True)
            self.runtime_dir = None
        if self.log_file:
            self.log_file.close()
            self.log_file = None
        return False

    def env(self, extra=None):
        """A native Wayland client's environment: no DISPLAY to fall back on."""
        env = self.display.env({"XDG_RUNTIME_DIR": self.runtime_dir,
                                "WAYLAND_DISPLAY": "wayland-velmora",
                                "SDL_VIDEODRIVER": "wayland"})
        env.pop("DISPLAY", None)
        if extra:
            env.update(extra)
        return env
