"""What a distribution's packager and a Windows user check before passing
the packages on: lintian on the .deb, its copyright, changelog, README and
manuals, the same bytes from a second packing of one commit, and in the zip
the licence, the notice for the runtime built into the programs, and the
programs' version and icon resources."""

import gzip
import hashlib
import os
import re
import struct
import subprocess
import tempfile

from common import capture, expect, say

SOURCE_DIR = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
MINGW = "x86_64-w64-mingw32-"
# The DLLs every Windows has: nothing the programs load needs a notice.
WINDOWS_DLLS = {"gdi32.dll", "glu32.dll", "kernel32.dll", "msvcrt.dll", "opengl32.dll",
                "user32.dll"}
# A trace a statically linked runtime part leaves in the .exe, and the
# heading of its notice.
STATIC_PARTS = (("mingw-w64-libraries/winpthreads", "POSIX threads for Windows (winpthreads)"),
                ("Mingw-w64 runtime failure", "mingw-w64 C runtime (mingw-w64-crt)"))
TITLES = {"phongdemo": "Velmora Phong demo", "dot3demo": "Velmora DOT3 demo"}
DEVELOPER_TRACES = ("scripts/", "cmake", "build/", "ctest", "](", "http", "git ", ".md")


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


# The Debian package -------------------------------------------------------

def check_lintian(*debs):
    """lintian's errors and warnings fail; overrides must say why."""
    result = subprocess.run(["lintian", "--fail-on", "error,warning", "--show-overrides"]
                            + list(debs), capture_output=True, text=True, timeout=600)
    output = [line for line in (result.stdout + result.stderr).splitlines()
              if line != "running with root privileges is not recommended!"]
    say("$ lintian --fail-on error,warning --show-overrides %s  (exit %d)"
        % (" ".join(os.path.basename(deb) for deb in debs), result.returncode))
    for line in output:
        say("  " + line)
    expect(result.returncode == 0, "lintian failed with %d" % result.returncode)
    expect(not any(re.match(r"[EW]: ", line) for line in output), "lintian reported problems")


def check_overrides_explained(root):
    overrides = os.path.join(root, "usr", "share", "lintian", "overrides", "velmora")
    if not os.path.exists(overrides):
        return
    previous = ""
    for line in read(overrides).splitlines():
        if line.strip() and not line.startswith("#"):
            expect(previous.startswith("#"), "override %r has no comment saying why" % line)
        previous = line


def check_deb_documents(root, version):
    doc = os.path.join(root, "usr", "share", "doc", "velmora")
    copyright_text = read(os.path.join(doc, "copyright"))
    expect(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is not machine-readable:\n" + copyright_text[:200])
    for needed in ("\nFiles: *\n", "\nCopyright: 2026 the Velmora developers\n",
                   "\nLicense: Expat\n", " Permission is hereby granted, free of charge"):
        expect(needed in copyright_text, "the copyright file lacks %r" % needed)

    # A native package: its one changelog is the Debian one, without the time
    # of its compression in the gzip header.
    expect("-" not in version, "version %s has a Debian revision" % version)
    expect(not os.path.exists(os.path.join(doc, "changelog.Debian.gz")),
           "a native package has no changelog.Debian.gz")
    raw = read(os.path.join(doc, "changelog.gz"), "rb")
    expect(struct.unpack("<I", raw[4:8])[0] == 0, "changelog.gz holds a time")
    changelog = gzip.decompress(raw).decode("utf-8").splitlines()
    expect(changelog[0] == "velmora (%s) unstable; urgency=medium" % version,
           "the changelog starts %r" % changelog[0])
    releases = [line for line in read(os.path.join(SOURCE_DIR, "NEWS.md")).splitlines()
                if line.startswith("## ")]
    entries = [line for line in changelog if line.startswith("velmora (")]
    trailers = [line for line in changelog if line.startswith(" -- ")]
    expect(len(entries) == len(releases) == len(trailers),
           "NEWS.md has %d releases, the changelog %d entries and %d trailers"
           % (len(releases), len(entries), len(trailers)))
    expect(any("First release" in line for line in changelog),
           "the changelog lacks the first release's items")

    readme = read(os.path.join(doc, "README"))
    # The tarball's README too: the libraries a minimal Debian 12 lacks for it.
    for needed in ("phongdemo", "dot3demo", "Escape", "F8", "extension.txt",
                   "~/.local/state/velmora", "German", "Reporting a problem",
                   "libsdl2-2.0-0", "libgl1,", "libglu1-mesa", "libopengl0",
                   "libgl1-mesa-dri"):
        expect(needed in readme, "the README lacks %r" % needed)
    for trace in DEVELOPER_TRACES:
        expect(trace not in readme, "the README holds the developer's %r" % trace)
    for name in os.listdir(doc):
        expect(not name.endswith(".md"), "developer document %s installed" % name)


def check_manuals_installed(programs):
    """Found by man, rendered without a warning, with what a user needs."""
    for program in programs:
        path = capture("man", "-w", program).strip()
        expect(path == "/usr/share/man/man1/%s.1.gz" % program, "man finds %s" % path)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C", PAGER="cat", MANPAGER="cat")
        # As lintian looks for groff's complaints.
        warnings = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
                                  env=dict(env, LC_ALL="C.UTF-8"), capture_output=True, text=True)
        expect(warnings.returncode == 0 and warnings.stderr == "",
               "groff warns about %s: %s" % (program, warnings.stderr))
        text = re.sub(r".\x08", "", capture("man", program, env=env))
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                        "ENVIRONMENT", "EXIT STATUS", "DIAGNOSTICS"):
            expect(re.search(r"^%s$" % heading, text, re.M), "%s(1) has no %s" % (program, heading))
        for needed in (program + " - ", "--help", "--version", "Escape", "F8",
                       "XDG_STATE_HOME", "DISPLAY", "extension.txt", "German", "27",
                       "GL_ARB_vertex_program"):
            expect(needed in text, "%s(1) does not mention %r" % (program, needed))
        if program == "phongdemo":
            say("$ man phongdemo | head -30")
            for line in text.splitlines()[:30]:
                say("  " + line)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def check_reproducible(package_dir):
    """A second packing of the same commit gives the same bytes, also under a
    umask that leaves nothing readable to others (the first ran under the
    usual 022)."""
    first = {name: sha256(os.path.join(package_dir, name)) for name in sorted(os.listdir(package_dir))}
    with tempfile.TemporaryDirectory(prefix="velmora-repack-") as again:
        say("$ umask 077; scripts/package.sh %s" % again)
        result = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "package.sh"), again],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=3600, preexec_fn=lambda: os.umask(0o077))
        expect(result.returncode == 0, "the second scripts/package.sh failed:\n%s%s"
               % (result.stdout[-3000:], result.stderr[-3000:]))
        second = {name: sha256(os.path.join(again, name)) for name in sorted(os.listdir(again))}
    for name in sorted(set(first) | set(second)):
        say("sha256 %s  %s (first run)" % (first.get(name, "-" * 64), name))
        say("sha256 %s  %s (second run)" % (second.get(name, "-" * 64), name))
    expect(len(first) == 4 and first == second, "the two runs differ")


# The Windows zip ------------------------------------------------------------

def check_zip_programs(folder, checks, version, kind=""):
    """What every Windows zip must pass, whatever machine its programs are
    for: the licence and readme, the notice for the runtime the programs
    carry, and their version and icon resources."""
    checks.check("the zip's licence is the project's, its readme says the messages are "
                 "German", check_zip_documents, folder)
    checks.check("the notice covers the runtime the %s.exe files carry; they load only "
                 "Windows' DLLs" % kind, check_runtime_notice, folder)
    checks.check("velmora-bench.exe, its scene processes and the reference frames are there",
                 check_zip_bench, folder)
    checks.check("both .exe files have a version resource with CMake's version",
                 check_version_resource, folder, version)
    checks.check("both .exe files have velmora.ico as icon resource 101",
                 check_icon_resource, folder)


def check_zip_bench(folder):
    for name in ("velmora-bench.exe", "velmora-bench-phongdemo.exe", "velmora-bench-dot3demo.exe",
                 "data/reference-frames/phongdemo-09425-1light.vmf",
                 "data/reference-frames/dot3demo-23700-2lights.vmf"):
        expect(os.path.isfile(os.path.join(folder, name)), "the zip lacks %s" % name)


def check_zip_documents(folder):
    licence = read(os.path.join(folder, "LICENSE.txt"), "rb")
    expect(licence.count(b"\r\n") == licence.count(b"\n") > 0, "LICENSE.txt has no CRLF lines")
    expect(licence.replace(b"\r\n", b"\n") == read(os.path.join(SOURCE_DIR, "LICENSE"), "rb"),
           "LICENSE.txt is not the project's LICENSE")
    readme = read(os.path.join(folder, "README.txt"), "rb").decode("ascii")
    for needed in ("German", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
        expect(needed in readme, "README.txt does not mention %r" % needed)
    # The zip's name ends in Windows' name of the machine it is for.
    machine = {"x64": "x64", "x86": "x86"}[os.path.basename(folder).rsplit("-", 1)[1]]
    first = readme.splitlines()[0]
    expect(first.endswith("for Windows (%s)" % machine),
           "README.txt of the %s zip starts %r" % (machine, first))


def check_runtime_notice(folder):
    """What the .exe files carry of the runtime has its notice; what they
    load is Windows' own."""
    notice = read(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"), "rb").decode("ascii")
    for exe in ("phongdemo.exe", "dot3demo.exe"):
        path = os.path.join(folder, exe)
        dlls = {name.lower() for name in
                re.findall(r"DLL Name: (\S+)", capture(MINGW + "objdump", "-p", path))}
        expect(dlls and dlls <= WINDOWS_DLLS, "%s loads %r" % (exe, sorted(dlls - WINDOWS_DLLS)))
        strings = capture("strings", "-a", path)
        for trace, heading in STATIC_PARTS:
            expect(trace in strings, "%s no longer carries %r: recheck the notice" % (exe, trace))
            expect(heading in notice, "the notice lacks %r, which %s carries" % (heading, exe))


def check_version_resource(folder, version):
    numbers = ", ".join(version.split(".") + ["0"])
    for program, title in TITLES.items():
        exe = program + ".exe"
        rc = capture(MINGW + "windres", "-i", os.path.join(folder, exe), "-O", "rc")
        expect(re.search(r"^\s*FILEVERSION %s$" % numbers, rc, re.M),
               "%s: no FILEVERSION %s" % (exe, numbers))
        values = dict(re.findall(r'VALUE "(\w+)", "([^"]*)"', rc))
        for key, expected in (("FileVersion", version), ("ProductVersion", version),
                              ("ProductName", "Velmora demos"), ("OriginalFilename", exe)):
            expect(values.get(key) == expected, "%s: %s is %r, not %r"
                   % (exe, key, values.get(key), expected))
        expect(values.get("FileDescription", "").startswith(title),
               "%s: FileDescription %r" % (exe, values.get("FileDescription")))


def check_icon_resource(folder):
    """Group icon 101 is velmora.ico: its directory entries, and each image
    byte for byte."""
    ico = read(os.path.join(SOURCE_DIR, "framework", "shell", "velmora.ico"), "rb")
    _, kind, count = struct.unpack_from("<HHH", ico, 0)
    for exe in ("phongdemo.exe", "dot3demo.exe"):
        path = os.path.join(folder, exe)
        group = subprocess.run(["wrestool", "-x", "--raw", "--type=14", "--name=101", path],
                               capture_output=True).stdout
        expect(group[:6] == ico[:6], "%s: group icon 101 is %r" % (exe, group[:6]))
        for index in range(count):
            entry = ico[6 + 16 * index:6 + 16 * index + 16]
            size, offset = struct.unpack_from("<II", entry, 8)
            resource = group[6 + 14 * index:6 + 14 * index + 14]
            expect(resource[:12] == entry[:12], "%s: icon entry %d differs" % (exe, index))
            icon_id = struct.unpack_from("<H", resource, 12)[0]
            image = subprocess.run(["wrestool", "-x", "--raw", "--type=3",
                                    "--name=%d" % icon_id, path], capture_output=True).stdout
            expect(image == ico[offset:offset + size],
                   "%s: icon image %d is not velmora.ico's" % (exe, icon_id))
    expect(kind == 1 and count > 0, "velmora.ico is no icon")
