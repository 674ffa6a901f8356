#!/usr/bin/env python3
"""Installs the .deb into a fresh, minimal Debian 12 (mmdebstrap's apt
variant, from this machine's own apt sources) with apt-get, and starts
phongdemo there by name from an empty folder on a virtual display: the
package's Depends line must bring everything the program needs. It downloads
a base system, so it is run by hand, not by scripts/test.sh. Needs root.

    fresh_debian.py [PACKAGE_DIR]
"""

import glob
import os
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import WINDOW_NAME, Display  # noqa: E402

ESCAPE_EXIT_CODE = 27
SOURCES = "/etc/apt/sources.list.d/debian.sources"


def main():
    package_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "packages"))
    debs = glob.glob(os.path.join(package_dir, "velmora_*_amd64.deb"))
    if len(debs) != 1:
        print("fresh-debian: expected one velmora_*_amd64.deb in %s, found %r" % (package_dir, debs))
        return 2
    deb = os.path.basename(debs[0])
    with Display() as display, tempfile.TemporaryFile(mode="w+") as log:
        # The program runs inside the last hook, on the display's abstract
        # socket (a chroot shares the network namespace), until Escape here.
        run = ("mkdir -p /root/empty && cd /root/empty && exec env -i DISPLAY=%s HOME=/root "
               "PATH=/usr/bin:/bin phongdemo" % display.name)
        hooks = [
            "copy-in %s /tmp" % shlex.quote(debs[0]),
            'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/%s'
            % shlex.quote(deb),
            'chroot "$1" sh -c %s; code=$?; echo "fresh-debian: phongdemo ended with $code"; '
            'test "$code" -eq %d' % (shlex.quote(run), ESCAPE_EXIT_CODE),
        ]
        command = ["mmdebstrap", "--variant=apt", "--mode=root"]
        for hook in hooks:
            command += ["--customize-hook=" + hook]
        # A tarball sent to /dev/null: mmdebstrap removes the tree it built.
        command += ["bookworm", "/dev/null", SOURCES]
        print("fresh-debian: $ " + " ".join(shlex.quote(a) for a in command), flush=True)
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, text=True)
        pressed = False
        deadline = time.time() + 1800
        while process.poll() is None and time.time() < deadline:
            for window in display.find_windows(WINDOW_NAME):
                try:
                    display.press("Escape", window)
                    pressed = True
                except RuntimeError:
                    pass
            time.sleep(1 if not pressed else 3)
        if process.poll() is None:
            process.kill()
        code = process.wait()
        log.seek(0)
        lines = log.read().splitlines()
        for line in lines:
            if line.startswith("fresh-debian:") or "apt-get" in line or line.startswith("E:"):
                print(line)
        if code != 0 or not pressed:
            print("\n".join(lines[-30:]))
            print("fresh-debian: FAIL (mmdebstrap exit %d, window %s)"
                  % (code, "seen" if pressed else "never seen"))
            return 1
    print("fresh-debian: ok, %s installs on a fresh Debian 12 and phongdemo ends with %d on Escape"
          % (deb, ESCAPE_EXIT_CODE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
