"""What a distribution's packager and a Windows user check before passing
the packages on: what the .deb files hold, lintian on them, their
copyright, changelog, README and manuals, the same bytes from a second
packing of one commit, and in the zip the licence, the notice for the
runtime built into the programs, and the programs' version and icon
resources. Mixins of unittest test cases: the scripts that check packages
of this machine and of the others give them the packages."""

import gzip
import hashlib
import os
import re
import struct
import subprocess
import tempfile

from harness import PROGRAMS, capture

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MINGW = "x86_64-w64-mingw32-"
# The DLLs every Windows has: nothing the programs load needs a notice.
WINDOWS_DLLS = {"gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll", "opengl32.dll",
                "user32.dll"}
# A trace a statically linked runtime part leaves in the .exe, and the
# heading of its notice.
STATIC_PARTS = (("mingw-w64-libraries/winpthreads", "POSIX threads for Windows (winpthreads)"),
                ("Mingw-w64 runtime failure", "mingw-w64 C runtime (mingw-w64-crt)"))
# The .deb files: the programs' package, and their data's, the same bytes on
# every architecture.
PACKAGE = "velmora"
DATA_PACKAGE = "velmora-data"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# velmora-bench, its scene processes, its manual and its reference frames.
BENCH_FILES = ["./usr/bin/velmora-bench", "./usr/libexec/velmora/velmora-bench-phongdemo",
               "./usr/libexec/velmora/velmora-bench-dot3demo",
               "./usr/share/man/man1/velmora-bench.1.gz",
               "./usr/share/velmora/data/reference-frames/phongdemo-09425-1light.vmf",
               "./usr/share/velmora/data/reference-frames/dot3demo-23700-2lights.vmf"]
TITLES = {"phongdemo": "Velmora Phong demo", "dot3demo": "Velmora DOT3 demo"}
DEVELOPER_TRACES = ("scripts/", "cmake", "build/", "ctest", "](", "http", "git ", ".md")


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class DistributionChecks:
    """Each check fails the test case it runs in."""

    def check_deb_contents(self, deb, data):
        depends = capture("dpkg-deb", "-f", deb, "Depends")
        version = capture("dpkg-deb", "-f", deb, "Version").strip()
        for library in ("libsdl2-2.0-0", "libgl1", "libglu1-mesa",
                        "%s (= %s)" % (DATA_PACKAGE, version)):
            self.assertTrue(library in depends, "Depends lacks %s: %s" % (library, depends))
        fields = capture("dpkg-deb", "-f", data, "Architecture", "Multi-Arch")
        self.assertTrue(fields == "Architecture: all\nMulti-Arch: foreign\n",
                        "%s is not for all architectures: %r" % (DATA_PACKAGE, fields))
        # The data and the GPU programs are in velmora-data alone.
        listing = capture("dpkg-deb", "-c", deb)
        data_listing = capture("dpkg-deb", "-c", data)
        self.assertTrue("./usr/share/velmora/" not in listing, "%s holds the data" % PACKAGE)
        self.assertTrue("./usr/bin/" not in data_listing and "./usr/libexec/" not in data_listing,
                        "%s holds programs" % DATA_PACKAGE)
        listing += data_listing
        for path in (["./usr/bin/" + p for p in PROGRAMS]
                     + ["./usr/share/applications/velmora-%s.desktop" % p for p in PROGRAMS]
                     + ["./usr/share/icons/hicolor/%dx%d/apps/velmora.png" % (s, s)
                        for s in ICON_SIZES]
                     + ["./usr/share/velmora/data/tric.cnd",
                        "./usr/share/velmora/programs/phong.fp", "./usr/share/doc/velmora/README",
                        "./usr/share/doc/velmora/copyright",
                        "./usr/share/doc/velmora/changelog.gz"]
                     + ["./usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS]
                     + BENCH_FILES):
            self.assertTrue(" " + path + "\n" in listing, "the package lacks %s" % path)

    def check_lintian(self, *debs):
        """lintian's errors and warnings fail; overrides must say why."""
        result = subprocess.run(["lintian", "--fail-on", "error,warning", "--show-overrides"]
                                + list(debs), capture_output=True, text=True, timeout=600)
        output = [line for line in (result.stdout + result.stderr).splitlines()
                  if line != "running with root privileges is not recommended!"]
        print("$ lintian --fail-on error,warning --show-overrides %s  (exit %d)"
              % (" ".join(os.path.basename(deb) for deb in debs), result.returncode))
        for line in output:
            print("  " + line)
        self.assertTrue(result.returncode == 0, "lintian failed with %d" % result.returncode)
        self.assertTrue(not any(re.match(r"[EW]: ", line) for line in output),
                        "lintian reported problems")

    def check_overrides_explained(self, root):
        overrides = os.path.join(root, "usr", "share", "lintian", "overrides", "velmora")
        if not os.path.exists(overrides):
            return
        previous = ""
        for line in read(overrides).splitlines():
            if line.strip() and not line.startswith("#"):
                self.assertTrue(previous.startswith("#"),
                                "override %r has no comment saying why" % line)
            previous = line

    def check_deb_documents(self, root, version):
        doc = os.path.join(root, "usr", "share", "doc", "velmora")
        copyright_text = read(os.path.join(doc, "copyright"))
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            "the copyright file is not machine-readable:\n" + copyright_text[:200])
        for needed in ("\nFiles: *\n", "\nCopyright: 2026 the Velmora developers\n",
                       "\nLicense: Expat\n", " Permission is hereby granted, free of charge"):
            self.assertTrue(needed in copyright_text, "the copyright file lacks %r" % needed)

        # A native package: its one changelog is the Debian one, without the time
        # of its compression in the gzip header.
        self.assertTrue("-" not in version, "version %s has a Debian revision" % version)
        self.assertTrue(not os.path.exists(os.path.join(doc, "changelog.Debian.gz")),
                        "a native package has no changelog.Debian.gz")
        raw = read(os.path.join(doc, "changelog.gz"), "rb")
        self.assertTrue(struct.unpack("<I", raw[4:8])[0] == 0, "changelog.gz holds a time")
        changelog = gzip.decompress(raw).decode("utf-8").splitlines()
        self.assertTrue(changelog[0] == "velmora (%s) unstable; urgency=medium" % version,
                        "the changelog starts %r" % changelog[0])
        releases = [line for line in read(os.path.join(SOURCE_DIR, "NEWS.md")).splitlines()
                    if line.startswith("## ")]
        entries = [line for line in changelog if line.startswith("velmora (")]
        trailers = [line for line in changelog if line.startswith(" -- ")]
        self.assertTrue(len(entries) == len(releases) == len(trailers),
                        "NEWS.md has %d releases, the changelog %d entries and %d trailers"
                        % (len(releases), len(entries), len(trailers)))
        self.assertTrue(any("First release" in line for line in changelog),
                        "the changelog lacks the first release's items")

        readme = read(os.path.join(doc, "README"))
        # The tarball's README too: the libraries a minimal Debian 12 lacks for it.
        for needed in ("phongdemo", "dot3demo", "Escape", "F8", "extension.txt",
                       "~/.local/state/velmora", "German", "Reporting a problem",
                       "libsdl2-2.0-0", "libgl1,", "libglu1-mesa", "libopengl0",
                       "libgl1-mesa-dri"):
            self.assertTrue(needed in readme, "the README lacks %r" % needed)
        for trace in DEVELOPER_TRACES:
            self.assertTrue(trace not in readme, "the README holds the developer's %r" % trace)
        for name in os.listdir(doc):
            self.assertTrue(not name.endswith(".md"), "developer document %s installed" % name)

    def check_manuals_installed(self, programs):
        """Found by man, rendered without a warning, with what a user needs."""
        for program in programs:
            path = capture("man", "-w", program).strip()
            self.assertTrue(path == "/usr/share/man/man1/%s.1.gz" % program,
                            "man finds %s" % path)
            env = dict(os.environ, MANWIDTH="80", LC_ALL="C", PAGER="cat", MANPAGER="cat")
            # As lintian looks for groff's complaints.
            warnings = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                       path], env=dict(env, LC_ALL="C.UTF-8"),
                                      capture_output=True, text=True)
            self.assertTrue(warnings.returncode == 0 and warnings.stderr == "",
                            "groff warns about %s: %s" % (program, warnings.stderr))
            text = re.sub(r".\x08", "", capture("man", program, env=env))
            for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                            "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS"):
                self.assertTrue(re.search(r"^%s$" % heading, text, re.M),
                                "%s(1) has no %s" % (program, heading))
            for needed in (program + " - ", "--help", "--version", "Escape", "F8",
                           "XDG_STATE_HOME", "DISPLAY", "extension.txt", "German", "27",
                           "GL_ARB_vertex_program"):
                self.assertTrue(needed in text, "%s(1) does not mention %r" % (program, needed))
            if program == "phongdemo":
                print("$ man phongdemo | head -30")
                for line in text.splitlines()[:30]:
                    print("  " + line)

    def check_reproducible(self, package_dir):
        """A second packing of the same commit gives the same bytes, also under a
        umask that leaves nothing readable to others (the first ran under the
        usual 022)."""
        first = {name: sha256(os.path.join(package_dir, name))
                 for name in sorted(os.listdir(package_dir))}
        with tempfile.TemporaryDirectory(prefix="velmora-repack-") as again:
            print("$ umask 077; scripts/package.sh %s" % again)
            result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "package.sh"), again],
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                    timeout=3600, preexec_fn=lambda: os.umask(0o077))
            self.assertTrue(result.returncode == 0, "the second scripts/package.sh failed:\n%s%s"
                            % (result.stdout[-3000:], result.stderr[-3000:]))
            second = {name: sha256(os.path.join(again, name))
                      for name in sorted(os.listdir(again))}
        for name in sorted(set(first) | set(second)):
            print("sha256 %s  %s (first run)" % (first.get(name, "-" * 64), name))
            print("sha256 %s  %s (second run)" % (second.get(name, "-" * 64), name))
        self.assertTrue(len(first) == 4 and first == second, "the two runs differ")

    def check_zip_bench(self, folder):
        for name in ("velmora-bench.exe", "velmora-bench-phongdemo.exe",
                     "velmora-bench-dot3demo.exe",
                     "data/reference-frames/phongdemo-09425-1light.vmf",
                     "data/reference-frames/dot3demo-23700-2lights.vmf"):
            self.assertTrue(os.path.isfile(os.path.join(folder, name)), "the zip lacks %s" % name)

    def check_zip_documents(self, folder):
        licence = read(os.path.join(folder, "LICENSE.txt"), "rb")
        self.assertTrue(licence.count(b"\r\n") == licence.count(b"\n") > 0,
                        "LICENSE.txt has no CRLF lines")
        self.assertTrue(licence.replace(b"\r\n", b"\n")
                        == read(os.path.join(SOURCE_DIR, "LICENSE"), "rb"),
                        "LICENSE.txt is not the project's LICENSE")
        readme = read(os.path.join(folder, "README.txt"), "rb").decode("ascii")
        for needed in ("German", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            self.assertTrue(needed in readme, "README.txt does not mention %r" % needed)
        # The zip's name ends in Windows' name of the machine it is for.
        machine = {"x64": "x64", "x86": "x86"}[os.path.basename(folder).rsplit("-", 1)[1]]
        first = readme.splitlines()[0]
        self.assertTrue(first.endswith("for Windows (%s)" % machine),
                        "README.txt of the %s zip starts %r" % (machine, first))

    def check_runtime_notice(self, folder):
        """What the .exe files carry of the runtime has its notice; what they
        load is Windows' own."""
        notice = read(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), "rb").decode("ascii")
        for exe in ("phongdemo.exe", "dot3demo.exe"):
            path = os.path.join(folder, exe)
            dlls = {name.lower() for name in
                    re.findall(r"DLL Name: (\S+)", capture(MINGW + "objdump", "-p", path))}
            self.assertTrue(dlls and dlls <= WINDOWS_DLLS,
                            "%s loads %r" % (exe, sorted(dlls - WINDOWS_DLLS)))
            strings = capture("strings", "-a", path)
            for trace, heading in STATIC_PARTS:
                self.assertTrue(trace in strings,
                                "%s no longer carries %r: recheck the notice" % (exe, trace))
                self.assertTrue(heading in notice,
                                "the notice lacks %r, which %s carries" % (heading, exe))

    def check_version_resource(self, folder, version):
        numbers = ", ".join(version.split(".") + ["0"])
        for program, title in TITLES.items():
            exe = program + ".exe"
            rc = capture(MINGW + "windres", "-i", os.path.join(folder, exe), "-O", "rc")
            self.assertTrue(re.search(r"^\s*FILEVERSION %s$" % numbers, rc, re.M),
                            "%s: no FILEVERSION %s" % (exe, numbers))
            values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', rc))
            for key, expected in (("FileVersion", version), ("ProductVersion", version),
                                  ("ProductName", "Velmora demos"), ("OriginalFilename", exe)):
                self.assertTrue(values.get(key) == expected, "%s: %s is %r, not %r"
                                % (exe, key, values.get(key), expected))
            self.assertTrue(values.get("FileDescription", "").startswith(title),
                            "%s: FileDescription %r" % (exe, values.get("FileDescription")))

    def check_icon_resource(self, folder):
        """Group icon 101 is velmora.ico: its directory entries, and each image
        byte for byte."""
        ico = read(os.path.join(SOURCE_DIR, "framework", "shell", "velmora.ico"), "rb")
        _, kind, count = struct.unpack_from("<HHH", ico, 0)
        for exe in ("phongdemo.exe", "dot3demo.exe"):
            path = os.path.join(folder, exe)
            group = subprocess.run(["wrestool", "-x", "--raw", "--type=14", "--name=101", path],
                                   capture_output=True).stdout
            self.assertTrue(group[:6] == ico[:6], "%s: group icon 101 is %r" % (exe, group[:6]))
            for index in range(count):
                entry = ico[6 + 16 * index:6 + 16 * index + 16]
                size, offset = struct.unpack_from("<II", entry, 8)
                resource = group[6 + 14 * index:6 + 14 * index + 14]
                self.assertTrue(resource[:12] == entry[:12],
                                "%s: icon entry %d differs" % (exe, index))
                icon_id = struct.unpack_from("<H", resource, 12)[0]
                image = subprocess.run(["wrestool", "-x", "--raw", "--type=3",
                                        "--name=%d" % icon_id, path], capture_output=True).stdout
                self.assertTrue(image == ico[offset:offset + size],
                                "%s: icon image %d is not velmora.ico's" % (exe, icon_id))
        self.assertTrue(kind == 1 and count > 0, "velmora.ico is no icon")


class ZipChecks(DistributionChecks):
    """What every Windows zip must pass, whatever machine its programs are
    for. The test case sets folder (the unpacked zip) and version (CMake's)
    in its setUpClass."""

    def test_zip_documents(self):
        """the zip's licence is the project's, its readme says the messages are German"""
        self.check_zip_documents(self.folder)

    def test_runtime_notice(self):
        """the notice covers the runtime the .exe files carry; they load only Windows' DLLs"""
        self.check_runtime_notice(self.folder)

    def test_zip_bench(self):
        """velmora-bench.exe, its scene processes and the reference frames are there"""
        self.check_zip_bench(self.folder)

    def test_version_resource(self):
        """both .exe files have a version resource with CMake's version"""
        self.check_version_resource(self.folder, self.version)

    def test_icon_resource(self):
        """both .exe files have velmora.ico as icon resource 101"""
        self.check_icon_resource(self.folder)
