#!/usr/bin/env python3
"""Starts phongdemo in a fresh, minimal Debian 12 (mmdebstrap's apt variant,
from this machine's own apt sources) on a virtual display, and checks that
Escape ends it with its key code. Needs root and Debian's mirrors.

    fresh_debian.py [PACKAGE_DIR]
        Installs the .deb with apt-get and starts phongdemo by name from an
        empty folder: the package's Depends line must bring everything the
        program needs. Run by hand.

    fresh_debian.py --plain-build [SOURCE_DIR]
        Installs only a compiler, CMake, SDL2, GL, GLU and Mesa's drivers,
        builds the source tree's files (those git knows) with a plain
        `cmake -S . -B build && cmake --build build`, and starts the
        phongdemo it built from its runnable folder. Prints the lines in
        which the configuration says what it leaves out.

    fresh_debian.py --plain-build --source-package OUT_DIR [SOURCE_DIR]
        Then, in the same root, installs the source package's Build-Depends
        (apt-get build-dep), builds it with dpkg-buildpackage (its unit and
        GL tiers run while it builds) into OUT_DIR, runs the autopkgtest of
        debian/tests on the packages it made in that root (autopkgtest's
        chroot server), and lintian --pedantic on the .changes: no error
        and no warning. scripts/test.sh runs this one.
"""

import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from harness import ESCAPE_EXIT_CODE, WINDOW_NAME, Display

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = "/etc/apt/sources.list.d/debian.sources"
# What the plain build may count on, and what running the program needs
# besides (the display and the key presses come from this machine).
PLAIN_BUILD_PACKAGES = ["build-essential", "cmake", "libsdl2-dev", "libgl-dev", "libglu1-mesa-dev"]
RUN_PACKAGES = ["libgl1-mesa-dri"]
# Lines of the log worth showing on success.
SHOWN_PREFIXES = ("fresh-debian:", "-- Not building", "E:", "CMake Warning",
                  "dpkg-deb: building package", "Total Test time", "autopkgtest [",
                  "installed-programs", "ok   ", "FAIL ")
# What the plain build must leave out in that root: the packages named by its
# "Not building" lines.
LEFT_OUT = {"libgtest-dev", "python3-pil", "libfreetype-dev", "libmeshoptimizer-dev",
            "libbenchmark-dev", "libstb-dev"}
# Each part asked for by name there must stop the configuration and name a
# package the root lacks.
ASKED_FOR = {"VELMORA_BUILD_TESTS": "libgtest-dev", "VELMORA_BUILD_TOOLS": "libfreetype-dev",
             "VELMORA_BUILD_BENCH": "libbenchmark-dev"}


def apt_install(packages):
    return ('chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q '
            "--no-install-recommends " + " ".join(shlex.quote(p) for p in packages))


def run_phongdemo(display, folder, command):
    """The last hook: the program runs inside it, on the display's abstract
    socket (a chroot shares the network namespace), until Escape here."""
    run = ("mkdir -p %s && cd %s && exec env -i DISPLAY=%s HOME=/root PATH=/usr/bin:/bin %s"
           % (folder, folder, display.name, command))
    return ('chroot "$1" sh -c %s; code=$?; echo "fresh-debian: phongdemo ended with $code"; '
            'test "$code" -eq %d' % (shlex.quote(run), ESCAPE_EXIT_CODE))


def fresh_debian(display, hooks, deadline):
    """Builds the root with the hooks while pressing Escape in every window
    of the demo that appears. Returns mmdebstrap's exit code, whether a
    window was seen, and the log's lines."""
    command = ["mmdebstrap", "--variant=apt", "--mode=root"]
    for hook in hooks:
        command += ["--customize-hook=" + hook]
    # A tarball sent to /dev/null: mmdebstrap removes the tree it built.
    command += ["bookworm", "/dev/null", SOURCES]
    print("fresh-debian: $ " + " ".join(shlex.quote(a) for a in command), flush=True)
    with tempfile.TemporaryFile(mode="w+") as log:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, text=True)
        pressed = False
        deadline += time.time()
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
        return code, pressed, log.read().splitlines()


def deb_hooks(display, package_dir):
    debs = []
    for pattern in ("velmora_*_amd64.deb", "velmora-data_*_all.deb"):
        found = glob.glob(os.path.join(package_dir, pattern))
        if len(found) != 1:
            raise SystemExit("fresh-debian: expected one %s in %s, found %r"
                             % (pattern, package_dir, found))
        debs += found
    names = [os.path.basename(deb) for deb in debs]
    hooks = [
        "copy-in %s /tmp" % " ".join(shlex.quote(deb) for deb in debs),
        'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q %s'
        % " ".join(shlex.quote("/tmp/" + name) for name in names),
        run_phongdemo(display, "/root/empty", "phongdemo"),
    ]
    return hooks, "%s install on a fresh Debian 12" % " and ".join(names)


def plain_build_hooks(display, source_dir, archive):
    # The files git knows, as they are in the working tree: no build trees.
    files = subprocess.run(["git", "-C", source_dir, "ls-files", "-z"], check=True,
                           capture_output=True).stdout
    subprocess.run(["tar", "-C", source_dir, "--null", "-T", "-", "-cf", archive],
                   input=files, check=True)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
    build = ("mkdir /root/src && tar -C /root/src -xf /tmp/source.tar && cd /root/src && "
             "cmake -S . -B build && CMAKE_BUILD_PARALLEL_LEVEL=%s cmake --build build"
             % shlex.quote(jobs))
    # The packages' and the build's share of the run's time, for the log.
    timed = 'start=$(date +%s); {}; code=$?; echo "fresh-debian: {} ended with $code after $(($(date +%s) - start)) s"'

    # Each part asked for alone, the others off; the configuration's error
    # goes to the log, made one line again (CMake wraps it).
    off = " ".join("-D%s=OFF" % option for option in sorted(ASKED_FOR))
    asked = ("cd /root/src && for option in %s; do "
             "cmake -S . -B /tmp/asked %s -D$option=ON >/tmp/asked.log 2>&1; "
             'echo "fresh-debian: $option=ON: the configuration ended with $?"; '
             'tr -s " \\n" "  " </tmp/asked.log | grep -o "[A-Z_]* is ON, but[^.]*[.]" | '
             'sed "s/^/fresh-debian:   /"; rm -rf /tmp/asked; done'
             % (" ".join(sorted(ASKED_FOR)), off))
    hooks = [
        timed.format(apt_install(PLAIN_BUILD_PACKAGES + RUN_PACKAGES), "installing the packages")
        + '; test "$code" -eq 0',
        "upload %s /tmp/source.tar" % shlex.quote(archive),
        timed.format('chroot "$1" sh -c %s' % shlex.quote(build), "the plain build")
        + '; test "$code" -eq 0',
        'chroot "$1" sh -c %s' % shlex.quote(asked),
        run_phongdemo(display, "/root/src/build/run", "./phongdemo"),
    ]
    return hooks, "a plain build with only %s builds" % ", ".join(PLAIN_BUILD_PACKAGES)


def source_package_hooks(out):
    """The source package built in the root from its Build-Depends alone, its
    results copied to out, and its autopkgtest run there from outside."""
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
    timed = ('start=$(date +%s); {}; code=$?; '
             'echo "fresh-debian: {} ended with $code after $(($(date +%s) - start)) s"; '
             'test "$code" -eq 0')
    unpack = "mkdir -p /root/deb/velmora && tar -C /root/deb/velmora -xf /tmp/source.tar"
    build_deps = ("cd /root/deb/velmora && DEBIAN_FRONTEND=noninteractive "
                  "apt-get build-dep -y -q --no-install-recommends ./")
    build = ("cd /root/deb/velmora && DEB_BUILD_OPTIONS=parallel=%s dpkg-buildpackage -us -uc"
             % shlex.quote(jobs))
    changes = shlex.quote(out) + "/velmora_*.changes"
    return [
        'chroot "$1" sh -c %s' % shlex.quote(unpack),
        timed.format('chroot "$1" sh -c %s' % shlex.quote(build_deps),
                     "installing the Build-Depends"),
        'echo "fresh-debian: the root\'s lintian would be $(chroot "$1" apt-cache policy lintian '
        '| sed -n "s/ *Candidate: //p")"',
        timed.format('chroot "$1" sh -c %s' % shlex.quote(build), "dpkg-buildpackage"),
        'find "$1/root/deb" -maxdepth 1 -type f -exec cp -t %s {} +' % shlex.quote(out),
        timed.format('autopkgtest %s -- chroot "$1"' % changes, "autopkgtest"),
    ]


def lintian_changes(out):
    """lintian --pedantic on the .changes, with its whole output; errors and
    warnings fail."""
    changes = glob.glob(os.path.join(out, "velmora_*.changes"))
    if len(changes) != 1:
        return ["expected one velmora_*.changes in %s, found %r" % (out, changes)]
    version = subprocess.run(["lintian", "--version"], capture_output=True, text=True).stdout
    command = ["lintian", "--pedantic", "--fail-on", "error,warning", changes[0]]
    print("fresh-debian: $ %s   (%s)" % (" ".join(command), version.strip()), flush=True)
    result = subprocess.run(command, capture_output=True, text=True, timeout=1200)
    output = [line for line in (result.stdout + result.stderr).splitlines()
              if line != "running with root privileges is not recommended!"]
    for line in output:
        print("fresh-debian:   " + line)
    print("fresh-debian: lintian ended with %d, %d lines" % (result.returncode, len(output)))
    if result.returncode != 0 or any(line.startswith(("E: ", "W: ")) for line in output):
        return ["lintian reports errors or warnings"]
    return []


def plain_build_problems(lines):
    """What the log shows wrong with the parts the plain build left out, and
    with the configurations that asked for them."""
    problems = []
    left_out = set()
    for line in lines:
        if line.startswith("-- Not building"):
            left_out.update(word for word in line.replace(",", " ").split()
                            if word.startswith(("lib", "python3-")))
    if left_out != LEFT_OUT:
        problems.append("left out for %s, expected %s" % (sorted(left_out), sorted(LEFT_OUT)))
    for option, package in sorted(ASKED_FOR.items()):
        ended = "fresh-debian: %s=ON: the configuration ended with " % option
        codes = [line[len(ended):] for line in lines if line.startswith(ended)]
        said = [line for line in lines
                if line.startswith("fresh-debian:   %s is ON, but" % option) and package in line]
        if codes != ["1"] or len(said) != 1:
            problems.append("%s=ON: configuration ended with %s, %d line naming %s"
                            % (option, codes, len(said), package))
    return problems


def main():
    args = sys.argv[1:]
    plain_build = args[:1] == ["--plain-build"]
    if plain_build:
        args = args[1:]
    out = None
    if plain_build and args[:1] == ["--source-package"] and len(args) > 1:
        out = os.path.abspath(args[1])
        args = args[2:]
    default = os.path.join(HERE, "..", "..") if plain_build else \
        os.path.join(HERE, "..", "..", "build", "packages")
    folder = os.path.abspath(args[0] if args else default)
    started = time.time()
    with Display() as display, tempfile.TemporaryDirectory() as scratch:
        if plain_build:
            hooks, what = plain_build_hooks(display, folder, os.path.join(scratch, "source.tar"))
        else:
            hooks, what = deb_hooks(display, folder)
        if out is not None:
            shutil.rmtree(out, True)
            os.makedirs(out)
            hooks += source_package_hooks(out)
            what += ", the source package builds, tests and passes its autopkgtest"
        code, pressed, lines = fresh_debian(display, hooks, 3600 if out else 1800)
    for line in lines:
        if line.startswith(SHOWN_PREFIXES) or "apt-get" in line or "tests passed," in line:
            print(line)
    problems = plain_build_problems(lines) if plain_build else []
    if out is not None and code == 0:
        problems += lintian_changes(out)
    if code != 0 or not pressed or problems:
        print("\n".join(lines[-30:]))
        for problem in problems:
            print("fresh-debian: " + problem)
        print("fresh-debian: FAIL (mmdebstrap exit %d, window %s)"
              % (code, "seen" if pressed else "never seen"))
        return 1
    print("fresh-debian: ok, %s and phongdemo ends with %d on Escape (%.0f s)"
          % (what, ESCAPE_EXIT_CODE, time.time() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
