"""A Wayland compositor of its own for one test: weston with its X11 backend
on a Display, so that the programs run as native Wayland clients (no
DISPLAY) while keys still come from xdotool, through weston's window."""

import os
import shutil
import subprocess
import tempfile
import time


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
        env = self.display.env({"XDG_RUNTIME_DIR": self.runtime_dir})
        self.log_file = tempfile.TemporaryFile(mode="w+b")
        self.process = subprocess.Popen(
            ["weston", "--no-config", "--backend=x11-backend.so", "--use-pixman",
             "--socket=wayland-velmora", "--width=%d" % self.size[0],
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
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def log(self):
        self.log_file.seek(0)
        return self.log_file.read().decode("utf-8", "replace")

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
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
