"""The shared Wine prefix, one run at a time."""

import fcntl
import os
import subprocess

from .constants import WINEPREFIX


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
