"""A fresh Xvfb screen for one test, with the X tools run on it."""

import os
import select
import subprocess
import time

from .keys import KeyInput
from .screenshots import Pictures
from .windows import WindowQueries


def end_server(process, grace):
    """Ends a server started for a test: asked first, killed after grace
    seconds."""
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Display(WindowQueries, KeyInput, Pictures):
    """A fresh Xvfb screen of the given size and depth, for one test: its windows, keys
    and pictures come from the mixins beside this module."""

    def __init__(self, width=640, height=480, depth=24, server_args=()):
        self.size = (width, height)
        self.depth = depth
        self.server_args = list(server_args)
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
                 "%dx%dx%d" % (self.size + (self.depth,)), "-nolisten", "tcp", "-noreset"] + self.server_args,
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
        end_server(self.process, 5)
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
