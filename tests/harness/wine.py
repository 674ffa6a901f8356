"""The shared Wine prefixes, one run at a time."""

import fcntl
import os
import shutil
import subprocess

from .constants import WINEPREFIX

# What a prefix was made by, kept in it: the prefix of one Wine installation
# does not serve another (one made by wine64 alone fails with "could not load
# kernel32.dll" once wine32 is installed beside it).
STAMP = "velmora-wine-installation"


def wine_installation():
    """The installed Wine: its version and the packages of its parts, each
    architecture's."""
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                             timeout=60).stdout.strip()
    parts = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev} ${binary:Package} "
                            "${Version}\\n", "wine*", "libwine*"],
                           capture_output=True, text=True, timeout=60).stdout
    installed = sorted(line[3:].strip() for line in parts.splitlines() if line.startswith("ii"))
    return "\n".join([version] + installed) + "\n"


class WineSession:
    """A Wine prefix, held by one run at a time: across test scripts and
    across test runs of different build trees, which no test scheduler sees
    together. Entering yields the environment for Wine on the display;
    a prefix that another Wine installation made is made again. Leaving ends
    the prefix's wineserver and what still runs under it (it outlives its
    last program for a while and keeps the screen it was started on: the next
    run, on a screen of its own, must start a fresh one). The default is the
    shared 64-bit prefix; arch "win32" makes a 32-bit one."""

    def __init__(self, display, prefix=WINEPREFIX, arch=None):
        self.prefix = prefix
        extra = {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
        if arch:
            extra["WINEARCH"] = arch
        self.env = display.env(extra)
        self.lock = None

    def __enter__(self):
        self.lock = open(self.prefix + ".lock", "a")
        fcntl.flock(self.lock, fcntl.LOCK_EX)
        try:
            installation = wine_installation()
            stamp = os.path.join(self.prefix, STAMP)
            try:
                with open(stamp) as f:
                    made_by = f.read()
            except OSError:
                made_by = None
            if made_by != installation:
                shutil.rmtree(self.prefix, True)
                subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=300)
                subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
                if os.path.exists(os.path.join(self.prefix, "system.reg")):
                    with open(stamp, "w") as f:
                        f.write(installation)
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
