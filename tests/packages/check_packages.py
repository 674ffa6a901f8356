#!/usr/bin/env python3
"""Checks the packages in build/packages/ as a user meets them: the .deb
installed with apt-get and each program started by name from an empty folder,
the tarball unpacked anywhere and started by full path, the Windows zip
unpacked and run under Wine; Escape ends each with 27. Then the package is
removed again. Needs root (apt-get) and the tools of the end-to-end tier.

    check_packages.py [PACKAGE_DIR]
"""

import fcntl
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

from harness import (ESCAPE_EXIT_CODE, PROGRAMS, Display, Program, WineSession, capture, only,
                     run_in_order, run_to_escape)
from packages.distribution_checks import (DATA_PACKAGE, ICON_SIZES, PACKAGE, SOURCE_DIR,
                                          DistributionChecks, ZipChecks)
from packages.launcher_checks import USER_CHECKS, LauncherChecks, cmake_version

# The folder of the packages checked, from the command line.
PACKAGE_DIR = os.path.join(SOURCE_DIR, "build", "packages")
# Installing, running and removing the system's package is one run's at a
# time: runs from other build trees on this machine would remove it under us.
SYSTEM_LOCK = os.path.join(tempfile.gettempdir(), "velmora-system-package.lock")


def user_env(display, home, state=None):
    """A user with a fresh home: what the launchers write lands in it."""
    env = display.env()
    env["HOME"] = home
    env.pop("XDG_STATE_HOME", None)
    if state is not None:
        env["XDG_STATE_HOME"] = state
    return env


def run_user_command(display, command, cwd, env, timeout=60, look=None):
    """The command started as a user starts it, to Escape: its exit code and
    standard error."""
    with Program(display, command=command, cwd=cwd, env=env) as run:
        return run_to_escape(display, run, timeout=timeout, look=look), run.stderr()


def work_folder(case, prefix):
    """A folder for a test class's files, gone when the class is done."""
    folder = tempfile.mkdtemp(prefix=prefix)
    case.addClassCleanup(shutil.rmtree, folder, True)
    return folder


# The tarball: the installed tree, moved anywhere ---------------------------

def fresh_folders(work, name):
    home = os.path.join(work, name + "-home")
    empty = os.path.join(work, name + "-empty")
    os.makedirs(home)
    os.makedirs(empty)
    return home, empty


def launcher_failure(tree, cwd, env):
    result = subprocess.run([os.path.join(tree, "bin", "phongdemo")], cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return result.returncode, result.stderr


class Tarball(LauncherChecks, unittest.TestCase):
    """The tarball unpacked anywhere, its launchers started by full path."""

    @classmethod
    def setUpClass(cls):
        tarball = only(os.path.join(PACKAGE_DIR, "velmora-*-linux-x86_64.tar.gz"))
        cls.work = work_folder(cls, "velmora-tarball-")
        capture("tar", "-xzf", tarball, "-C", cls.work)
        cls.tree = only(os.path.join(cls.work, "velmora-*"))

    def test_fresh_user(self):
        """started by full path from an empty folder, with a relative XDG_STATE_HOME ignored"""
        tree, work = self.tree, self.work
        home, empty = fresh_folders(work, "fresh")
        launcher = os.path.join(tree, "bin", "phongdemo")
        with Display() as display:
            print("$ cd %s && %s   (HOME=%s, DISPLAY=%s)" % (empty, launcher, home, display.name))
            code, stderr = run_user_command(display, [launcher], empty,
                                            user_env(display, home, state="relative/state"))
        self.assertTrue(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
        self.assertTrue(os.listdir(empty) == [], "wrote into the folder it was started from")
        state = os.path.join(home, ".local", "state")
        folder = os.path.join(state, "velmora")
        for made in (os.path.join(home, ".local"), state, folder):
            mode = stat.S_IMODE(os.stat(made).st_mode)
            self.assertTrue(mode == 0o700, "%s was made with mode %o, not 700" % (made, mode))
        for name in ("data", "programs"):
            link = os.path.join(folder, name)
            self.assertTrue(os.readlink(link)
                            == os.path.join(os.path.realpath(tree), "share", "velmora", name),
                            "%s points at %s" % (link, os.readlink(link)))
        self.assertTrue(os.path.getsize(os.path.join(folder, "extension.txt")) > 0,
                        "no report file")

    def test_stale_links(self):
        """links left by an earlier install are replaced"""
        tree, work = self.tree, self.work
        home, empty = fresh_folders(work, "stale")
        state = os.path.join(work, "stale-state")
        folder = os.path.join(state, "velmora")
        os.makedirs(folder)
        os.symlink("/nonexistent/velmora/data", os.path.join(folder, "data"))
        os.symlink(empty, os.path.join(folder, "programs"))
        with Display() as display:
            code, stderr = run_user_command(display, [os.path.join(tree, "bin", "dot3demo")],
                                            empty, user_env(display, home, state=state))
        self.assertTrue(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
        for name in ("data", "programs"):
            target = os.readlink(os.path.join(folder, name))
            self.assertTrue(target
                            == os.path.join(os.path.realpath(tree), "share", "velmora", name),
                            "%s still points at %s" % (name, target))
        self.assertTrue(sorted(os.listdir(folder)) == ["data", "extension.txt", "programs"],
                        "left in the folder: %r" % sorted(os.listdir(folder)))
        self.assertTrue(not os.path.exists(os.path.join(home, ".local")),
                        "XDG_STATE_HOME was not used")

    def test_in_the_way(self):
        """a folder in the way of a link is reported, and nothing runs"""
        home, empty = fresh_folders(self.work, "in-the-way")
        own = os.path.join(home, ".local", "state", "velmora", "data")
        os.makedirs(own)
        env = dict(os.environ, HOME=home, DISPLAY=":nodisplay")
        env.pop("XDG_STATE_HOME", None)
        code, stderr = launcher_failure(self.tree, empty, env)
        self.assertTrue(code == 1 and "phongdemo: " + own + " is in the way" in stderr,
                        "exit code %d, stderr %r" % (code, stderr))
        self.assertTrue(os.path.isdir(own) and not os.path.islink(own),
                        "the folder in the way was touched")

    def test_no_home(self):
        """with no home to work in it says so"""
        env = dict(os.environ, DISPLAY=":nodisplay")
        env.pop("HOME", None)
        env["XDG_STATE_HOME"] = "relative"
        code, stderr = launcher_failure(self.tree, self.work, env)
        self.assertTrue(code == 1 and "neither XDG_STATE_HOME nor HOME" in stderr,
                        "exit code %d, stderr %r" % (code, stderr))

    def test_passes_failure(self):
        """the program's exit code and messages pass through

        A refused fragment program ends the program with 1 and its message;
        run through the launcher it ends the same, with the same standard
        error."""
        broken = os.path.join(self.work, "broken-tree")
        shutil.copytree(self.tree, broken, symlinks=True)
        with open(os.path.join(broken, "share", "velmora", "programs", "phong.fp"), "w") as f:
            f.write("!!ARBfp1.0\nNOT AN INSTRUCTION;\nEND\n")
        home, empty = fresh_folders(self.work, "failure")
        folder = os.path.join(home, ".local", "state", "velmora")
        with Display() as display:
            env = user_env(display, home)
            env["VELMORA_MESSAGE_BOXES"] = "stderr"
            runs = []
            # Through the launcher, then the program itself in the folder it made.
            for args, cwd in (([os.path.join(broken, "bin", "phongdemo")], empty),
                              ([os.path.join(broken, "libexec", "velmora", "phongdemo")], folder)):
                result = subprocess.run(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=120)
                runs.append((result.returncode, result.stderr.decode("utf-8", "replace")))
        (code, stderr), direct = runs
        self.assertTrue(code == 1
                        and stderr.startswith("[[error]] error in fragment program at offset "),
                        "ended with %d; stderr:\n%s" % (code, stderr))
        self.assertTrue(runs[0] == direct,
                        "through the launcher %r, by itself %r" % (runs[0], direct))

    def test_options(self):
        """the launchers' --help, --version and refusal of other arguments"""
        self.check_options(self.tree, self.work, cmake_version(SOURCE_DIR))

    def test_bench(self):
        """velmora-bench's frame check passes from the moved tree, with no display"""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([os.path.join(self.tree, "bin", "velmora-bench"), "--check"],
                                cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=300)
        self.assertTrue(result.returncode == 0 and result.stdout.splitlines()[-1:] == ["PASS"],
                        "velmora-bench --check ended with %d:\n%s%s"
                        % (result.returncode, result.stdout, result.stderr))

    def test_no_display(self):
        """with no display, one line and exit 1, and nothing made"""
        self.check_no_display(self.tree, self.work)

    def test_error_dialog(self):
        """a launcher error is shown by zenity, kdialog or xmessage when stderr is not a terminal"""
        self.check_error_dialog(self.tree, self.work)

    def test_no_dialog_at_a_terminal(self):
        """at a terminal a launcher error shows no dialog"""
        self.check_no_dialog_at_a_terminal(self.tree, self.work)

    def test_users(self):
        """the state folder's and the installed files' owners and modes, each user's case"""
        for name, check in USER_CHECKS:
            with self.subTest(name):
                check(self, self.tree, self.work)


# The Debian package -------------------------------------------------------

def apt_get(*args):
    command = ["apt-get", "-y", "-q", "--no-install-recommends",
               "-o", "DPkg::Lock::Timeout=600"] + list(args)
    print("$ " + " ".join(shlex.quote(a) for a in command))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=900)
    if result.returncode != 0:
        raise AssertionError("apt-get %s failed (%d):\n%s%s" % (
            " ".join(args), result.returncode, result.stdout, result.stderr))


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            capture_output=True, text=True)
    return result.returncode == 0 and "install ok installed" in result.stdout


def desktop_key(entry, key):
    with open(entry, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line[len(key) + 1:].strip()
    raise AssertionError("%s has no %s line" % (entry, key))


def desktop_exec(entry):
    return shlex.split(desktop_key(entry, "Exec"))


def window_class(display, window):
    """The class half of the window's WM_CLASS, which a dock matches with the
    entry's StartupWMClass."""
    out = display.run("xprop", "-id", str(window), "WM_CLASS")
    match = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', out)
    if not match:
        raise AssertionError("the window has no WM_CLASS: %r" % out)
    return match.group(2)


def deb_files():
    return (only(os.path.join(PACKAGE_DIR, "velmora_*_amd64.deb")),
            only(os.path.join(PACKAGE_DIR, "velmora-data_*_all.deb")))


class DebFiles(DistributionChecks, unittest.TestCase):
    """The two .deb files as they are, and unpacked."""

    @classmethod
    def setUpClass(cls):
        cls.deb, cls.data = deb_files()
        cls.unpacked = work_folder(cls, "velmora-deb-")
        capture("dpkg-deb", "-x", cls.deb, cls.unpacked)
        capture("dpkg-deb", "-x", cls.data, cls.unpacked)

    def test_contents(self):
        """the two .deb files hold the programs, entries, icons, manuals and documents

        And apart the data; velmora depends on SDL2, libGL, GLU and its data."""
        self.check_deb_contents(self.deb, self.data)

    def test_lintian(self):
        """lintian finds no error or warning in the .deb files"""
        self.check_lintian(self.deb, self.data)

    def test_overrides_explained(self):
        """lintian overrides, if any, each say why"""
        self.check_overrides_explained(self.unpacked)

    def test_documents(self):
        """the .deb's copyright, changelog and README are a user's"""
        self.check_deb_documents(self.unpacked,
                                 capture("dpkg-deb", "-f", self.deb, "Version").strip())


class DebInstalled(DistributionChecks, unittest.TestCase):
    """The .deb files installed with apt-get (the class fails at its start if
    they do not install), the programs started by name, the package removed
    again."""

    @classmethod
    def setUpClass(cls):
        # apt-get reads a local package as its own unprivileged user.
        work = work_folder(cls, "velmora-packages-")
        os.chmod(work, 0o755)
        cls.work = work
        local = []
        for package in deb_files():
            local.append(os.path.join(work, os.path.basename(package)))
            shutil.copy(package, local[-1])
        lock = open(SYSTEM_LOCK, "a")
        cls.addClassCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        # Whatever fails, the package does not outlive the lock.
        cls.addClassCleanup(lambda: installed() and apt_get("purge", PACKAGE, DATA_PACKAGE))
        if installed():
            print("removing the package left by an earlier run")
            apt_get("purge", PACKAGE, DATA_PACKAGE)
        print("apt-get installs %s" % " and ".join(os.path.basename(p) for p in local))
        apt_get("install", *local)

    def test_desktop_entries(self):
        """the desktop entries are valid and start the programs on PATH"""
        for program in PROGRAMS:
            entry = "/usr/share/applications/velmora-%s.desktop" % program
            capture("desktop-file-validate", entry)
            exec_line = desktop_exec(entry)
            found = shutil.which(exec_line[0])
            self.assertTrue(found == "/usr/bin/" + program,
                            "%s starts %r, which is %r on PATH" % (entry, exec_line[0], found))

    def test_icons(self):
        """the icon theme holds the icon at every size"""
        from PIL import Image
        for size in ICON_SIZES:
            path = "/usr/share/icons/hicolor/%dx%d/apps/velmora.png" % (size, size)
            with Image.open(path) as image:
                image.load()
                self.assertTrue(image.size == (size, size), "%s is %r" % (path, image.size))
                self.assertTrue(image.mode == "RGBA", "%s has no alpha: %s" % (path, image.mode))
                centre = image.getpixel((size // 2, size // 2))
                corner = image.getpixel((0, 0))
                self.assertTrue(centre[3] == 255 and corner[3] < 128,
                                "%s: centre %r should be opaque, the rounded corner %r see-through"
                                % (path, centre, corner))
                colours = image.getcolors(maxcolors=size * size)
                self.assertTrue(colours is not None and len(colours) >= 8,
                                "%s is nearly flat" % path)

    def test_manuals(self):
        """man finds and renders both manuals without a warning"""
        self.check_manuals_installed(PROGRAMS)

    def test_start_by_name(self):
        """each program starts by name from an empty folder and ends with 27 on Escape

        Started as its desktop entry starts it: the Exec line, from PATH, in
        an empty folder that it leaves empty; its window is of the entry's
        StartupWMClass."""
        for program in PROGRAMS:
            with self.subTest(program):
                entry = "/usr/share/applications/velmora-%s.desktop" % program
                command = desktop_exec(entry)
                seen = []
                home = os.path.join(self.work, program + "-home")
                empty = os.path.join(self.work, program + "-empty")
                os.makedirs(home)
                os.makedirs(empty)
                with Display() as display:
                    print("$ cd %s && %s   (HOME=%s, DISPLAY=%s)"
                          % (empty, " ".join(command), home, display.name))
                    code, stderr = run_user_command(
                        display, command, empty, user_env(display, home),
                        look=lambda d, w: seen.append(window_class(d, w)))
                print("%s ended with %d; its window's class is %r" % (program, code, seen))
                self.assertTrue(seen == [desktop_key(entry, "StartupWMClass")],
                                "the window's class is %r, the entry's StartupWMClass %r"
                                % (seen, desktop_key(entry, "StartupWMClass")))
                self.assertTrue(code == ESCAPE_EXIT_CODE, "%s ended with %d, not %d; stderr:\n%s"
                                % (program, code, ESCAPE_EXIT_CODE, stderr))
                self.assertTrue(os.listdir(empty) == [],
                                "%s wrote into the folder it was started from: %r"
                                % (program, os.listdir(empty)))
                report = os.path.join(home, ".local", "state", "velmora", "extension.txt")
                self.assertTrue(os.path.getsize(report) > 0, "%s is empty" % report)

    def test_removed(self):
        """apt-get removes the package"""
        apt_get("purge", PACKAGE, DATA_PACKAGE)
        self.assertTrue(not installed(), "%s is still installed" % PACKAGE)
        self.assertTrue(not os.path.exists("/usr/share/velmora"), "/usr/share/velmora is left")
        for program in PROGRAMS:
            self.assertTrue(not os.path.exists("/usr/bin/" + program),
                            "/usr/bin/%s is left" % program)


# The Windows zip ------------------------------------------------------------

class Zip(ZipChecks, unittest.TestCase):
    """The Windows zip unpacked, and phongdemo.exe run from it under Wine."""

    @classmethod
    def setUpClass(cls):
        archive = only(os.path.join(PACKAGE_DIR, "velmora-*-windows-x64.zip"))
        work = work_folder(cls, "velmora-zip-")
        print("$ unzip -l %s" % archive)
        for line in capture("unzip", "-l", archive).splitlines():
            print("  " + line)
        capture("unzip", "-q", archive, "-d", work)
        cls.folder = only(os.path.join(work, "velmora-*-windows-x64"))
        cls.version = cmake_version(SOURCE_DIR)

    def test_contents(self):
        """the zip holds both programs, data/, programs/, a readme, the licence and the notice"""
        for name in ("phongdemo.exe", "dot3demo.exe", "README.txt", "LICENSE.txt",
                     "THIRD-PARTY-NOTICES.txt", "data/tric.cnd",
                     "data/keys2.bmp", "programs/phong.fp", "programs/envdot3.vp"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)),
                            "the zip lacks %s" % name)

    def test_wine_installed(self):
        """wine is installed"""
        self.assertTrue(shutil.which("wine") is not None, "wine is not installed")

    def test_runs_under_wine(self):
        """phongdemo.exe from the unpacked zip runs under Wine and ends with 27 on Escape"""
        if shutil.which("wine") is None:
            self.skipTest("wine is not installed")
        # A screen larger than the framed window, as in the Wine end-to-end tests.
        with Display(800, 600) as display, WineSession(display) as env:
            print("$ cd %s && wine phongdemo.exe   (DISPLAY=%s)" % (self.folder, display.name))
            code, stderr = run_user_command(display, ["wine", "phongdemo.exe"], self.folder, env,
                                            timeout=90)
        print("phongdemo.exe ended with %d" % code)
        self.assertTrue(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
        self.assertTrue(os.path.getsize(os.path.join(self.folder, "extension.txt")) > 0,
                        "no extension.txt beside the program")


class Reproducible(DistributionChecks, unittest.TestCase):

    def test_same_bytes(self):
        """a second scripts/package.sh on the same commit, under umask 077, makes the same bytes"""
        self.check_reproducible(PACKAGE_DIR)


def main():
    global PACKAGE_DIR
    if len(sys.argv) > 1:
        PACKAGE_DIR = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("check_packages: apt-get needs root: run this as root")
        return 2
    started = time.time()
    status = run_in_order(Tarball, DebFiles, DebInstalled, Zip, Reproducible)
    print("check_packages: done in %.0f s" % (time.time() - started))
    return status


if __name__ == "__main__":
    sys.exit(main())
