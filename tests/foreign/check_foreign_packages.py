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
import unittest

from harness import (ESCAPE_EXIT_CODE, PROGRAMS, Display, Program, WineSession, capture, only,
                     run_in_order, run_to_escape)
from packages.distribution_checks import SOURCE_DIR, DistributionChecks, ZipChecks, sha256
from packages.launcher_checks import cmake_version

# A 32-bit prefix of its own: the 64-bit tests' prefix stays as it is.
WINE32_PREFIX = os.path.join(tempfile.gettempdir(), "velmora-wineprefix-win32")
# What `file` must say of each kind of shipped executable.
ARM64_PROGRAM = "ELF 64-bit LSB pie executable, ARM aarch64"
LAUNCHER = "POSIX shell script"
WINDOWS_X86_PROGRAM = "PE32 executable (GUI) Intel 80386"
WINDOWS_X86_CONSOLE = "PE32 executable (console) Intel 80386"
# velmora-bench and its scene processes: a command, so no launcher.
BENCH_PROCESSES = ["velmora-bench-phongdemo", "velmora-bench-dot3demo"]


class Options:
    """The command line's folders."""
    package_dir = None
    amd64_packages = None
    unpack_tarball_to = None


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


def linux_expected(prefix):
    kinds = {}
    for program in PROGRAMS:
        kinds[os.path.join(prefix, "bin", program)] = LAUNCHER
        kinds[os.path.join(prefix, "libexec", "velmora", program)] = ARM64_PROGRAM
    kinds[os.path.join(prefix, "bin", "velmora-bench")] = ARM64_PROGRAM
    for process in BENCH_PROCESSES:
        kinds[os.path.join(prefix, "libexec", "velmora", process)] = ARM64_PROGRAM
    return kinds


class FileTypes:
    """A mixin for the test cases that hold a folder of executables."""

    def check_file_types(self, tree, expected):
        """`file` on every executable of the tree; expected maps each one's path
        below the tree to what `file` must begin with, and no other runs."""
        shipped = executables(tree)
        for path in shipped:
            print("$ file %s\n  %s" % (os.path.relpath(path, tree),
                                       capture("file", "-b", path).strip()))
        relative = sorted(os.path.relpath(p, tree) for p in shipped)
        self.assertTrue(relative == sorted(expected),
                        "executables %r, not %r" % (relative, sorted(expected)))
        for name, kind in expected.items():
            described = capture("file", "-b", os.path.join(tree, name))
            self.assertTrue(described.startswith(kind),
                            "%s: %r, not %r" % (name, described.strip(), kind))


class Folder(unittest.TestCase):

    def test_four_packages(self):
        """the folder holds the four foreign packages and nothing else

        The arm64 user's two .deb files and tarball, the 32-bit zip, and no
        other file (the -dbgsym package stays out, as amd64's does)."""
        version = cmake_version(SOURCE_DIR)
        names = sorted(os.listdir(Options.package_dir))
        expected = sorted(["velmora_%s_arm64.deb" % version, "velmora-data_%s_all.deb" % version,
                           "velmora-%s-linux-aarch64.tar.gz" % version,
                           "velmora-%s-windows-x86.zip" % version])
        self.assertTrue(names == expected, "the folder holds %r, not %r" % (names, expected))


class Deb(FileTypes, DistributionChecks, unittest.TestCase):
    """The arm64 .deb files."""

    @classmethod
    def setUpClass(cls):
        cls.deb = only(os.path.join(Options.package_dir, "velmora_*_arm64.deb"))
        cls.data = only(os.path.join(Options.package_dir, "velmora-data_*_all.deb"))

    def test_architecture(self):
        """the arm64 .deb is for arm64"""
        self.assertTrue(capture("dpkg-deb", "-f", self.deb, "Architecture").strip() == "arm64",
                        "not arm64")

    def test_contents(self):
        """the two .deb files hold the programs, entries, icons, manuals and documents

        And apart the data; velmora depends on SDL2, libGL, GLU and its data."""
        self.check_deb_contents(self.deb, self.data)

    def test_same_data(self):
        """velmora-data is the same bytes as the amd64 build's

        It is for all architectures: the cross build must make the very
        package that amd64's build makes."""
        amd64 = os.path.join(Options.amd64_packages, os.path.basename(self.data))
        self.assertTrue(os.path.exists(amd64),
                        "%s is missing: run scripts/package.sh first" % amd64)
        ours, theirs = sha256(self.data), sha256(amd64)
        print("sha256 %s  %s (arm64 build)" % (ours, self.data))
        print("sha256 %s  %s (amd64 build)" % (theirs, amd64))
        self.assertTrue(ours == theirs,
                        "the arm64 build's %s differs from amd64's" % os.path.basename(self.data))

    def test_lintian(self):
        """lintian finds no error or warning in the arm64 .deb files"""
        self.check_lintian(self.deb, self.data)

    def test_file_types(self):
        """the arm64 .deb ships arm64 programs and the launchers"""
        work = tempfile.mkdtemp(prefix="velmora-deb-arm64-")
        try:
            capture("dpkg-deb", "-x", self.deb, work)
            self.check_file_types(work, linux_expected("usr"))
        finally:
            shutil.rmtree(work, True)


class Tarball(FileTypes, unittest.TestCase):
    """The arm64 tarball, unpacked where the emulated runs find it after this
    script."""

    @classmethod
    def setUpClass(cls):
        tarball = only(os.path.join(Options.package_dir, "velmora-*-linux-aarch64.tar.gz"))
        os.makedirs(Options.unpack_tarball_to, exist_ok=True)
        capture("tar", "-xzf", tarball, "-C", Options.unpack_tarball_to)
        cls.tree = only(os.path.join(Options.unpack_tarball_to, "velmora-*-linux-aarch64"))

    def test_file_types(self):
        """the arm64 tarball ships arm64 programs and the launchers"""
        self.check_file_types(self.tree, linux_expected(""))


def wine32_installed():
    status = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev}", "wine32:i386"],
                            capture_output=True, text=True).stdout
    return status.startswith("ii")


class Zip(FileTypes, ZipChecks, unittest.TestCase):
    """The 32-bit Windows zip, unpacked, and its programs under 32-bit Wine."""

    @classmethod
    def setUpClass(cls):
        archive = only(os.path.join(Options.package_dir, "velmora-*-windows-x86.zip"))
        work = tempfile.mkdtemp(prefix="velmora-zip-x86-")
        cls.addClassCleanup(shutil.rmtree, work, True)
        capture("unzip", "-q", archive, "-d", work)
        cls.folder = only(os.path.join(work, "velmora-*-windows-x86"))
        cls.version = cmake_version(SOURCE_DIR)

    def test_file_types(self):
        """the zip ships 32-bit Windows programs only"""
        kinds = {program + ".exe": WINDOWS_X86_PROGRAM for program in PROGRAMS}
        kinds.update({name + ".exe": WINDOWS_X86_CONSOLE
                      for name in ["velmora-bench"] + BENCH_PROCESSES})
        self.check_file_types(self.folder, kinds)

    def test_wine32_installed(self):
        """32-bit Wine is installed"""
        self.assertTrue(wine32_installed(), "wine32:i386 is not installed (scripts/setup.sh)")

    def test_runs_under_wine32(self):
        """both programs run under 32-bit Wine and end with 27 on Escape

        And write their report beside them."""
        if not wine32_installed():
            self.skipTest("wine32:i386 is not installed")
        for program in PROGRAMS:
            with self.subTest(program):
                report = os.path.join(self.folder, "extension.txt")
                if os.path.exists(report):
                    os.remove(report)
                with Display(800, 600) as display, \
                        WineSession(display, prefix=WINE32_PREFIX, arch="win32") as env, \
                        Program(display, command=["wine", program + ".exe"], cwd=self.folder,
                                env=env) as run:
                    started = time.time()
                    code = run_to_escape(display, run, timeout=120)
                    stderr = run.stderr()
                print("$ cd %s && WINEARCH=win32 wine %s.exe: exit code %d after %.0f s"
                      % (self.folder, program, code, time.time() - started))
                self.assertTrue(code == ESCAPE_EXIT_CODE, "%s.exe ended with %d; stderr:\n%s"
                                % (program, code, stderr))
                text = (open(report, "rb").read().decode("latin-1") if os.path.exists(report)
                        else "")
                print("  extension.txt beside it: %d bytes, %r..." % (len(text), text[:80]))
                self.assertTrue("GL_ARB_vertex_program" in text and "WGL_" in text,
                                "%s.exe's report lacks the driver's and WGL's extensions" % program)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("package_dir")
    parser.add_argument("--amd64-packages", required=True,
                        help="scripts/package.sh's folder, for the velmora-data of amd64")
    parser.add_argument("--unpack-tarball-to", required=True,
                        help="where the arm64 tarball is unpacked for the emulated runs")
    parser.parse_args(namespace=Options)
    started = time.time()
    status = run_in_order(Folder, Deb, Tarball, Zip)
    print("check_foreign_packages: done in %.0f s" % (time.time() - started))
    return status


if __name__ == "__main__":
    sys.exit(main())
