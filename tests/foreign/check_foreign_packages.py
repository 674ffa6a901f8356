"""The packages of scripts/package-foreign.sh as a user meets them: the arm64
.deb files and tarball (what they ship, lintian; their programs run under
emulation in test_emulated_programs.py), and the 32-bit Windows zip
unpacked and run under 32-bit Wine. AMD64_DIR holds scripts/package.sh's
packages, whose velmora-data the arm64 build must make byte for byte.

    check_foreign_packages.py PACKAGE_DIR --amd64-packages AMD64_DIR
        --unpack-tarball-to DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "packages"))
from harness import PROGRAMS, WINDOW_NAME, Display, WineSession  # noqa: E402
from common import Checks, capture, expect, only, say  # noqa: E402
import check_packages  # noqa: E402
import distribution_checks  # noqa: E402
import launcher_checks  # noqa: E402

ESCAPE_EXIT_CODE = 27
# A 32-bit prefix of its own: the 64-bit tests' prefix stays as it is.
WINE32_PREFIX = os.path.join(tempfile.gettempdir(), "velmora-wineprefix-win32")
# What `file` must say of each kind of shipped executable.
ARM64_PROGRAM = "ELF 64-bit LSB pie executable, ARM aarch64"
LAUNCHER = "POSIX shell script"
WINDOWS_X86_PROGRAM = "PE32 executable (GUI) Intel 80386"
WINDOWS_X86_CONSOLE = "PE32 executable (console) Intel 80386"
# velmora-bench and its scene processes: a command, so no launcher.
BENCH_PROCESSES = ["velmora-bench-phongdemo", "velmora-bench-dot3demo"]


def executables(tree):
    """Every file in a tree that runs: the ones with an execute bit, and the
    .exe files."""
    found = []
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            if not os.path.islink(path) and (os.access(path, os.X_OK) or name.endswith(".exe")):
                found.append(path)
    return sorted(found)


def check_file_types(tree, expected):
    """`file` on every executable of the tree; expected maps each one's path
    below the tree to what `file` must begin with, and no other runs."""
    shipped = executables(tree)
    for path in shipped:
        say("$ file %s\n  %s" % (os.path.relpath(path, tree),
                                 capture("file", "-b", path).strip()))
    relative = sorted(os.path.relpath(p, tree) for p in shipped)
    expect(relative == sorted(expected), "executables %r, not %r" % (relative, sorted(expected)))
    for name, kind in expected.items():
        described = capture("file", "-b", os.path.join(tree, name))
        expect(described.startswith(kind), "%s: %r, not %r" % (name, described.strip(), kind))


def linux_expected(prefix):
    kinds = {}
    for program in PROGRAMS:
        kinds[os.path.join(prefix, "bin", program)] = LAUNCHER
        kinds[os.path.join(prefix, "libexec", "velmora", program)] = ARM64_PROGRAM
    kinds[os.path.join(prefix, "bin", "velmora-bench")] = ARM64_PROGRAM
    for process in BENCH_PROCESSES:
        kinds[os.path.join(prefix, "libexec", "velmora", process)] = ARM64_PROGRAM
    return kinds


def check_folder(package_dir, version):
    """The arm64 user's two .deb files and tarball, the 32-bit zip, and no
    other file (the -dbgsym package stays out, as amd64's does)."""
    names = sorted(os.listdir(package_dir))
    expected = sorted(["velmora_%s_arm64.deb" % version, "velmora-data_%s_all.deb" % version,
                       "velmora-%s-linux-aarch64.tar.gz" % version,
                       "velmora-%s-windows-x86.zip" % version])
    expect(names == expected, "the folder holds %r, not %r" % (names, expected))


def check_same_data(data, amd64_dir):
    """velmora-data is for all architectures: the cross build must make the
    very package that amd64's build makes."""
    amd64 = os.path.join(amd64_dir, os.path.basename(data))
    expect(os.path.exists(amd64), "%s is missing: run scripts/package.sh first" % amd64)
    ours, theirs = distribution_checks.sha256(data), distribution_checks.sha256(amd64)
    say("sha256 %s  %s (arm64 build)" % (ours, data))
    say("sha256 %s  %s (amd64 build)" % (theirs, amd64))
    expect(ours == theirs, "the arm64 build's %s differs from amd64's" % os.path.basename(data))


def check_deb(package_dir, amd64_dir, checks):
    deb = only(os.path.join(package_dir, "velmora_*_arm64.deb"))
    data = only(os.path.join(package_dir, "velmora-data_*_all.deb"))
    checks.check("the arm64 .deb is for arm64", lambda: expect(
        capture("dpkg-deb", "-f", deb, "Architecture").strip() == "arm64", "not arm64"))
    checks.check("the two .deb files hold the programs, entries, icons, manuals and documents, "
                 "and apart the data; velmora depends on SDL2, libGL, GLU and its data",
                 check_packages.check_deb_contents, deb, data)
    checks.check("velmora-data is the same bytes as the amd64 build's", check_same_data,
                 data, amd64_dir)
    checks.check("lintian finds no error or warning in the arm64 .deb files",
                 distribution_checks.check_lintian, deb, data)
    work = tempfile.mkdtemp(prefix="velmora-deb-arm64-")
    try:
        capture("dpkg-deb", "-x", deb, work)
        checks.check("the arm64 .deb ships arm64 programs and the launchers",
                     check_file_types, work, linux_expected("usr"))
    finally:
        shutil.rmtree(work, True)


def check_tarball(package_dir, checks, unpack_to):
    tarball = only(os.path.join(package_dir, "velmora-*-linux-aarch64.tar.gz"))
    os.makedirs(unpack_to, exist_ok=True)
    capture("tar", "-xzf", tarball, "-C", unpack_to)
    tree = only(os.path.join(unpack_to, "velmora-*-linux-aarch64"))
    checks.check("the arm64 tarball ships arm64 programs and the launchers",
                 check_file_types, tree, linux_expected(""))
    return tree


def run_to_escape(display, args, cwd, env, timeout):
    """Starts the program, presses Escape once it draws, and returns the exit
    code and standard error."""
    stderr = tempfile.TemporaryFile()
    process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=stderr)

    class Started:
        def exited(self):
            return process.poll() is not None

        def returncode(self):
            return process.poll()

        def stderr(self):
            stderr.seek(0)
            return stderr.read().decode("utf-8", "replace")
    started = Started()
    try:
        window = display.wait_for_window(WINDOW_NAME, timeout=timeout, program=started)
        display.press("Escape", window, hold=0.3, program=started)
        return process.wait(60), started.stderr()
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        stderr.close()


def check_zip_runs(folder):
    """Both programs under 32-bit Wine to Escape, the report beside them."""
    for program in PROGRAMS:
        report = os.path.join(folder, "extension.txt")
        if os.path.exists(report):
            os.remove(report)
        with Display(800, 600) as display, \
                WineSession(display, prefix=WINE32_PREFIX, arch="win32") as env:
            started = time.time()
            code, stderr = run_to_escape(display, ["wine", program + ".exe"], folder, env, 120)
        say("$ cd %s && WINEARCH=win32 wine %s.exe: exit code %d after %.0f s"
            % (folder, program, code, time.time() - started))
        expect(code == ESCAPE_EXIT_CODE, "%s.exe ended with %d; stderr:\n%s"
               % (program, code, stderr))
        text = open(report, "rb").read().decode("latin-1") if os.path.exists(report) else ""
        say("  extension.txt beside it: %d bytes, %r..." % (len(text), text[:80]))
        expect("GL_ARB_vertex_program" in text and "WGL_" in text,
               "%s.exe's report lacks the driver's and WGL's extensions" % program)


def check_wine32():
    status = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "wine32:i386"],
                            capture_output=True, text=True).stdout
    expect(status.startswith("ii"), "wine32:i386 is not installed (scripts/setup.sh)")


def check_zip(package_dir, checks):
    archive = only(os.path.join(package_dir, "velmora-*-windows-x86.zip"))
    work = tempfile.mkdtemp(prefix="velmora-zip-x86-")
    try:
        capture("unzip", "-q", archive, "-d", work)
        folder = only(os.path.join(work, "velmora-*-windows-x86"))
        kinds = {program + ".exe": WINDOWS_X86_PROGRAM for program in PROGRAMS}
        kinds.update({name + ".exe": WINDOWS_X86_CONSOLE
                      for name in ["velmora-bench"] + BENCH_PROCESSES})
        checks.check("the zip ships 32-bit Windows programs only", check_file_types, folder, kinds)
        distribution_checks.check_zip_programs(
            folder, checks, launcher_checks.cmake_version(distribution_checks.SOURCE_DIR),
            "32-bit ")
        if not checks.check("32-bit Wine is installed", check_wine32):
            return
        checks.check("both programs run under 32-bit Wine, end with 27 on Escape and write "
                     "their report beside them", check_zip_runs, folder)
    finally:
        shutil.rmtree(work, True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package_dir")
    parser.add_argument("--amd64-packages", required=True,
                        help="scripts/package.sh's folder, for the velmora-data of amd64")
    parser.add_argument("--unpack-tarball-to", required=True,
                        help="where the arm64 tarball is unpacked for the emulated runs")
    options = parser.parse_args()
    checks = Checks()
    started = time.time()
    checks.check("the folder holds the four foreign packages and nothing else", check_folder,
                 options.package_dir, launcher_checks.cmake_version(distribution_checks.SOURCE_DIR))
    check_deb(options.package_dir, options.amd64_packages, checks)
    check_tarball(options.package_dir, checks, options.unpack_tarball_to)
    check_zip(options.package_dir, checks)
    say("done in %.0f s" % (time.time() - started))
    say("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
