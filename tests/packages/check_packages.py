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

from harness import PROGRAMS, WINDOW_NAME, Display, WineSession  # noqa: E402
from common import Checks, capture, expect, only, say  # noqa: E402
import distribution_checks  # noqa: E402
import launcher_checks  # noqa: E402

ESCAPE_EXIT_CODE = 27
PACKAGE = "velmora"
DATA_PACKAGE = "velmora-data"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Installing, running and removing the system's package is one run's at a
# time: runs from other build trees on this machine would remove it under us.
SYSTEM_LOCK = os.path.join(tempfile.gettempdir(), "velmora-system-package.lock")


class Run:
    """One program run with its standard error kept, shaped as the harness's
    waits expect."""

    def __init__(self, args, cwd, env):
        self.args = args
        self.stderr_file = tempfile.TemporaryFile(mode="w+b")
        self.process = subprocess.Popen(args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def exited(self):
        return self.process.poll() is not None

    def returncode(self):
        return self.process.poll()

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")

    def wait(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("%s did not end within %ss; stderr:\n%s"
                                 % (" ".join(self.args), timeout, self.stderr()))

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def run_to_escape(display, args, cwd, env, timeout=60, look=None):
    """Starts the program, waits for its drawing window, hands it to look,
    presses Escape and returns the exit code and standard error."""
    run = Run(args, cwd, env)
    try:
        window = display.wait_for_window(WINDOW_NAME, timeout=timeout, program=run)
        if look is not None:
            look(display, window)
        display.press("Escape", window, program=run)
        code = run.wait(60)
        return code, run.stderr()
    finally:
        run.kill()
        run.stderr_file.close()


def user_env(display, home, state=None):
    """A user with a fresh home: what the launchers write lands in it."""
    env = display.env()
    env["HOME"] = home
    env.pop("XDG_STATE_HOME", None)
    if state is not None:
        env["XDG_STATE_HOME"] = state
    return env


# The Debian package -------------------------------------------------------

def apt_get(*args):
    command = ["apt-get", "-y", "-q", "--no-install-recommends",
               "-o", "DPkg::Lock::Timeout=600"] + list(args)
    say("$ " + " ".join(shlex.quote(a) for a in command))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=900)
    expect(result.returncode == 0, "apt-get %s failed (%d):\n%s%s" % (
        " ".join(args), result.returncode, result.stdout, result.stderr))


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            capture_output=True, text=True)
    return result.returncode == 0 and "install ok installed" in result.stdout


# velmora-bench, its scene processes, its manual and its reference frames.
BENCH_FILES = ["./usr/bin/velmora-bench", "./usr/libexec/velmora/velmora-bench-phongdemo",
               "./usr/libexec/velmora/velmora-bench-dot3demo",
               "./usr/share/man/man1/velmora-bench.1.gz",
               "./usr/share/velmora/data/reference-frames/phongdemo-09425-1light.vmf",
               "./usr/share/velmora/data/reference-frames/dot3demo-23700-2lights.vmf"]


def check_deb_contents(deb, data):
    depends = capture("dpkg-deb", "-f", deb, "Depends")
    version = capture("dpkg-deb", "-f", deb, "Version").strip()
    for library in ("libsdl2-2.0-0", "libgl1", "libglu1-mesa",
                    "%s (= %s)" % (DATA_PACKAGE, version)):
        expect(library in depends, "Depends lacks %s: %s" % (library, depends))
    fields = capture("dpkg-deb", "-f", data, "Architecture", "Multi-Arch")
    expect(fields == "Architecture: all\nMulti-Arch: foreign\n",
           "%s is not for all architectures: %r" % (DATA_PACKAGE, fields))
    # The data and the GPU programs are in velmora-data alone.
    listing = capture("dpkg-deb", "-c", deb)
    data_listing = capture("dpkg-deb", "-c", data)
    expect("./usr/share/velmora/" not in listing, "%s holds the data" % PACKAGE)
    expect("./usr/bin/" not in data_listing and "./usr/libexec/" not in data_listing,
           "%s holds programs" % DATA_PACKAGE)
    listing += data_listing
    for path in (["./usr/bin/" + p for p in PROGRAMS]
                 + ["./usr/share/applications/velmora-%s.desktop" % p for p in PROGRAMS]
                 + ["./usr/share/icons/hicolor/%dx%d/apps/velmora.png" % (s, s) for s in ICON_SIZES]
                 + ["./usr/share/velmora/data/tric.cnd", "./usr/share/velmora/programs/phong.fp",
                    "./usr/share/doc/velmora/README", "./usr/share/doc/velmora/copyright",
                    "./usr/share/doc/velmora/changelog.gz"]
                 + ["./usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS]
                 + BENCH_FILES):
        expect(" " + path + "\n" in listing, "the package lacks %s" % path)


def check_desktop_entries():
    for program in PROGRAMS:
        entry = "/usr/share/applications/velmora-%s.desktop" % program
        capture("desktop-file-validate", entry)
        exec_line = desktop_exec(entry)
        found = shutil.which(exec_line[0])
        expect(found == "/usr/bin/" + program,
               "%s starts %r, which is %r on PATH" % (entry, exec_line[0], found))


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
    expect(match, "the window has no WM_CLASS: %r" % out)
    return match.group(2)


def check_icons():
    from PIL import Image
    for size in ICON_SIZES:
        path = "/usr/share/icons/hicolor/%dx%d/apps/velmora.png" % (size, size)
        with Image.open(path) as image:
            image.load()
            expect(image.size == (size, size), "%s is %r" % (path, image.size))
            expect(image.mode == "RGBA", "%s has no alpha: %s" % (path, image.mode))
            centre = image.getpixel((size // 2, size // 2))
            corner = image.getpixel((0, 0))
            expect(centre[3] == 255 and corner[3] < 128,
                   "%s: centre %r should be opaque, the rounded corner %r see-through"
                   % (path, centre, corner))
            colours = image.getcolors(maxcolors=size * size)
            expect(colours is not None and len(colours) >= 8, "%s is nearly flat" % path)


def check_start_by_name(program, work):
    """Started as its desktop entry starts it: the Exec line, from PATH, in an
    empty folder that it leaves empty; its window is of the entry's
    StartupWMClass."""
    entry = "/usr/share/applications/velmora-%s.desktop" % program
    command = desktop_exec(entry)
    seen = []
    home = os.path.join(work, program + "-home")
    empty = os.path.join(work, program + "-empty")
    os.makedirs(home)
    os.makedirs(empty)
    with Display() as display:
        say("$ cd %s && %s   (HOME=%s, DISPLAY=%s)"
            % (empty, " ".join(command), home, display.name))
        code, stderr = run_to_escape(display, command, empty, user_env(display, home),
                                     look=lambda d, w: seen.append(window_class(d, w)))
    say("%s ended with %d; its window's class is %r" % (program, code, seen))
    expect(seen == [desktop_key(entry, "StartupWMClass")],
           "the window's class is %r, the entry's StartupWMClass %r"
           % (seen, desktop_key(entry, "StartupWMClass")))
    expect(code == ESCAPE_EXIT_CODE, "%s ended with %d, not %d; stderr:\n%s"
           % (program, code, ESCAPE_EXIT_CODE, stderr))
    expect(os.listdir(empty) == [], "%s wrote into the folder it was started from: %r"
           % (program, os.listdir(empty)))
    report = os.path.join(home, ".local", "state", "velmora", "extension.txt")
    expect(os.path.getsize(report) > 0, "%s is empty" % report)


def check_deb(package_dir, checks):
    deb = only(os.path.join(package_dir, "velmora_*_amd64.deb"))
    data = only(os.path.join(package_dir, "velmora-data_*_all.deb"))
    checks.check("the two .deb files hold the programs, entries, icons, manuals and documents, "
                 "and apart the data; velmora depends on SDL2, libGL, GLU and its data",
                 check_deb_contents, deb, data)
    checks.check("lintian finds no error or warning in the .deb files",
                 distribution_checks.check_lintian, deb, data)
    unpacked = tempfile.mkdtemp(prefix="velmora-deb-")
    try:
        capture("dpkg-deb", "-x", deb, unpacked)
        capture("dpkg-deb", "-x", data, unpacked)
        checks.check("lintian overrides, if any, each say why",
                     distribution_checks.check_overrides_explained, unpacked)
        checks.check("the .deb's copyright, changelog and README are a user's",
                     distribution_checks.check_deb_documents, unpacked,
                     capture("dpkg-deb", "-f", deb, "Version").strip())
    finally:
        shutil.rmtree(unpacked, True)
    # apt-get reads a local package as its own unprivileged user.
    work = tempfile.mkdtemp(prefix="velmora-packages-")
    os.chmod(work, 0o755)
    try:
        local = []
        for package in (deb, data):
            local.append(os.path.join(work, os.path.basename(package)))
            shutil.copy(package, local[-1])
        with open(SYSTEM_LOCK, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                if installed():
                    say("removing the package left by an earlier run")
                    apt_get("purge", PACKAGE, DATA_PACKAGE)
                if not checks.check("apt-get installs %s" % " and ".join(
                        os.path.basename(package) for package in local),
                                    apt_get, "install", *local):
                    return
                checks.check("the desktop entries are valid and start the programs on PATH",
                             check_desktop_entries)
                checks.check("the icon theme holds the icon at every size", check_icons)
                checks.check("man finds and renders both manuals without a warning",
                             distribution_checks.check_manuals_installed, PROGRAMS)
                for program in PROGRAMS:
                    checks.check("%s starts by name from an empty folder and ends with 27 on "
                                 "Escape" % program, check_start_by_name, program, work)
            finally:
                if installed():
                    checks.check("apt-get removes the package", remove_package)
    finally:
        shutil.rmtree(work, True)


def remove_package():
    apt_get("purge", PACKAGE, DATA_PACKAGE)
    expect(not installed(), "%s is still installed" % PACKAGE)
    expect(not os.path.exists("/usr/share/velmora"), "/usr/share/velmora is left")
    for program in PROGRAMS:
        expect(not os.path.exists("/usr/bin/" + program), "/usr/bin/%s is left" % program)


# The tarball: the installed tree, moved anywhere ---------------------------

def check_tarball(package_dir, checks):
    tarball = only(os.path.join(package_dir, "velmora-*-linux-x86_64.tar.gz"))
    work = tempfile.mkdtemp(prefix="velmora-tarball-")
    try:
        capture("tar", "-xzf", tarball, "-C", work)
        tree = only(os.path.join(work, "velmora-*"))
        for name, check in (
                ("started by full path from an empty folder, with a relative "
                 "XDG_STATE_HOME ignored", check_tree_fresh_user),
                ("links left by an earlier install are replaced", check_tree_stale_links),
                ("a folder in the way of a link is reported, and nothing runs",
                 check_tree_in_the_way),
                ("with no home to work in it says so", check_tree_no_home),
                ("the program's exit code and messages pass through", check_tree_passes_failure)):
            checks.check("tarball: " + name, check, tree, work)
        version = launcher_checks.cmake_version(distribution_checks.SOURCE_DIR)
        checks.check("tarball: the launchers' --help, --version and refusal of other arguments",
                     launcher_checks.check_options, tree, work, version)
        checks.check("tarball: velmora-bench's frame check passes from the moved tree, "
                     "with no display", check_tree_bench, tree, work)
        checks.check("tarball: with no display, one line and exit 1, and nothing made",
                     launcher_checks.check_no_display, tree, work)
        checks.check("tarball: a launcher error is shown by zenity, kdialog or xmessage when "
                     "stderr is not a terminal", launcher_checks.check_error_dialog, tree, work)
        checks.check("tarball: at a terminal a launcher error shows no dialog",
                     launcher_checks.check_no_dialog_at_a_terminal, tree, work)
        for name, check in launcher_checks.USER_CHECKS:
            checks.check("tarball: " + name, check, tree, work)
    finally:
        shutil.rmtree(work, True)


def fresh_folders(work, name):
    home = os.path.join(work, name + "-home")
    empty = os.path.join(work, name + "-empty")
    os.makedirs(home)
    os.makedirs(empty)
    return home, empty


def check_tree_fresh_user(tree, work):
    home, empty = fresh_folders(work, "fresh")
    launcher = os.path.join(tree, "bin", "phongdemo")
    with Display() as display:
        say("$ cd %s && %s   (HOME=%s, DISPLAY=%s)" % (empty, launcher, home, display.name))
        code, stderr = run_to_escape(display, [launcher], empty,
                                     user_env(display, home, state="relative/state"))
    expect(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
    expect(os.listdir(empty) == [], "wrote into the folder it was started from")
    state = os.path.join(home, ".local", "state")
    folder = os.path.join(state, "velmora")
    for made in (os.path.join(home, ".local"), state, folder):
        mode = stat.S_IMODE(os.stat(made).st_mode)
        expect(mode == 0o700, "%s was made with mode %o, not 700" % (made, mode))
    for name in ("data", "programs"):
        link = os.path.join(folder, name)
        expect(os.readlink(link) == os.path.join(os.path.realpath(tree), "share", "velmora", name),
               "%s points at %s" % (link, os.readlink(link)))
    expect(os.path.getsize(os.path.join(folder, "extension.txt")) > 0, "no report file")


def check_tree_stale_links(tree, work):
    home, empty = fresh_folders(work, "stale")
    state = os.path.join(work, "stale-state")
    folder = os.path.join(state, "velmora")
    os.makedirs(folder)
    os.symlink("/nonexistent/velmora/data", os.path.join(folder, "data"))
    os.symlink(empty, os.path.join(folder, "programs"))
    with Display() as display:
        code, stderr = run_to_escape(display, [os.path.join(tree, "bin", "dot3demo")], empty,
                                     user_env(display, home, state=state))
    expect(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
    for name in ("data", "programs"):
        target = os.readlink(os.path.join(folder, name))
        expect(target == os.path.join(os.path.realpath(tree), "share", "velmora", name),
               "%s still points at %s" % (name, target))
    expect(sorted(os.listdir(folder)) == ["data", "extension.txt", "programs"],
           "left in the folder: %r" % sorted(os.listdir(folder)))
    expect(not os.path.exists(os.path.join(home, ".local")), "XDG_STATE_HOME was not used")


def launcher_failure(tree, cwd, env):
    result = subprocess.run([os.path.join(tree, "bin", "phongdemo")], cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    return result.returncode, result.stderr


def check_tree_in_the_way(tree, work):
    home, empty = fresh_folders(work, "in-the-way")
    own = os.path.join(home, ".local", "state", "velmora", "data")
    os.makedirs(own)
    env = dict(os.environ, HOME=home, DISPLAY=":nodisplay")
    env.pop("XDG_STATE_HOME", None)
    code, stderr = launcher_failure(tree, empty, env)
    expect(code == 1 and "phongdemo: " + own + " is in the way" in stderr,
           "exit code %d, stderr %r" % (code, stderr))
    expect(os.path.isdir(own) and not os.path.islink(own), "the folder in the way was touched")


def check_tree_no_home(tree, work):
    env = dict(os.environ, DISPLAY=":nodisplay")
    env.pop("HOME", None)
    env["XDG_STATE_HOME"] = "relative"
    code, stderr = launcher_failure(tree, work, env)
    expect(code == 1 and "neither XDG_STATE_HOME nor HOME" in stderr,
           "exit code %d, stderr %r" % (code, stderr))


def check_tree_passes_failure(tree, work):
    """A refused fragment program ends the program with 1 and its message; run
    through the launcher it ends the same, with the same standard error."""
    broken = os.path.join(work, "broken-tree")
    shutil.copytree(tree, broken, symlinks=True)
    with open(os.path.join(broken, "share", "velmora", "programs", "phong.fp"), "w") as f:
        f.write("!!ARBfp1.0\nNOT AN INSTRUCTION;\nEND\n")
    home, empty = fresh_folders(work, "failure")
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
    expect(code == 1 and stderr.startswith("[[error]] error in fragment program at offset "),
           "ended with %d; stderr:\n%s" % (code, stderr))
    expect(runs[0] == direct, "through the launcher %r, by itself %r" % (runs[0], direct))


def check_tree_bench(tree, work):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = subprocess.run([os.path.join(tree, "bin", "velmora-bench"), "--check"], cwd=work,
                            env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=300)
    expect(result.returncode == 0 and result.stdout.splitlines()[-1:] == ["PASS"],
           "velmora-bench --check ended with %d:\n%s%s" % (result.returncode, result.stdout,
                                                           result.stderr))


# The Windows zip ------------------------------------------------------------

def check_zip(package_dir, checks):
    archive = only(os.path.join(package_dir, "velmora-*-windows-x64.zip"))
    work = tempfile.mkdtemp(prefix="velmora-zip-")
    try:
        say("$ unzip -l %s" % archive)
        for line in capture("unzip", "-l", archive).splitlines():
            say("  " + line)
        capture("unzip", "-q", archive, "-d", work)
        folder = only(os.path.join(work, "velmora-*-windows-x64"))
        checks.check("the zip holds both programs, data/, programs/, a readme, the licence "
                     "and the notice", check_zip_contents, folder)
        distribution_checks.check_zip_programs(
            folder, checks, launcher_checks.cmake_version(distribution_checks.SOURCE_DIR))
        if shutil.which("wine") is None:
            checks.check("wine is installed", expect, False, "wine is not installed")
            return
        checks.check("phongdemo.exe from the unpacked zip runs under Wine and ends with 27 "
                     "on Escape", check_zip_runs, folder)
    finally:
        shutil.rmtree(work, True)


def check_zip_contents(folder):
    for name in ("phongdemo.exe", "dot3demo.exe", "README.txt", "LICENSE.txt",
                 "THIRD-PARTY-NOTICES.txt", "data/tric.cnd",
                 "data/keys2.bmp", "programs/phong.fp", "programs/envdot3.vp"):
        expect(os.path.isfile(os.path.join(folder, name)), "the zip lacks %s" % name)


def check_zip_runs(folder):
    # A screen larger than the framed window, as in the Wine end-to-end tests.
    with Display(800, 600) as display, WineSession(display) as env:
        say("$ cd %s && wine phongdemo.exe   (DISPLAY=%s)" % (folder, display.name))
        code, stderr = run_to_escape(display, ["wine", "phongdemo.exe"], folder, env,
                                     timeout=90)
    say("phongdemo.exe ended with %d" % code)
    expect(code == ESCAPE_EXIT_CODE, "ended with %d; stderr:\n%s" % (code, stderr))
    expect(os.path.getsize(os.path.join(folder, "extension.txt")) > 0,
           "no extension.txt beside the program")


def main():
    package_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "packages"))
    if os.geteuid() != 0:
        say("apt-get needs root: run this as root")
        return 2
    checks = Checks()
    started = time.time()
    check_tarball(package_dir, checks)
    check_deb(package_dir, checks)
    check_zip(package_dir, checks)
    checks.check("a second scripts/package.sh on the same commit, under umask 077, makes the "
                 "same bytes",
                 distribution_checks.check_reproducible, package_dir)
    say("done in %.0f s" % (time.time() - started))
    say("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
