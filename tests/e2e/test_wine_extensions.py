"""Extension detection in a real WGL context under Wine: the report ends
with the WGL extension string, and the WGL tests see it; the programs
themselves write the report where they run, on Linux and under Wine."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness


def windows_build_dir():
    run_dir = harness.windows_run_dir()
    return os.path.dirname(os.path.normpath(run_dir))


def read_bytes(path):
    with open(path, "rb") as stream:
        return stream.read()


class ExtensionCheckRun(unittest.TestCase):
    """Runs extension_check.exe under Wine in a working folder of its own."""

    def setUp(self):
        check = os.path.join(windows_build_dir(), "wine", "extension_check.exe")
        if not os.path.isfile(check):
            raise unittest.SkipTest("no %s: build the mingw-w64 preset" % check)
        self.check = check
        self.work = tempfile.mkdtemp(prefix="wine-extensions-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def run_check(self, display):
        with harness.WineSession(display) as env:
            result = subprocess.run(["wine", self.check], cwd=self.work, env=env,
                                    capture_output=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        values = {"test": []}
        for line in result.stdout.decode("latin-1").splitlines():
            name, _, value = line.rstrip("\r").partition("=")
            if name == "test":
                values["test"].append(value.split(" "))
            else:
                values[name] = value
        return values


class WineExtensionCheck(ExtensionCheckRun):

    def test_every_flag_follows_its_texts_in_the_real_strings(self):
        with harness.Display() as display:
            found = self.run_check(display)
        strings = {"gl": found["GL_EXTENSIONS"], "wgl": found["WGL_EXTENSIONS"]}
        self.assertEqual(len(found["test"]), 19, found["test"])
        for where, text, second, flag in found["test"]:
            expected = text in strings[where] and (second == "-" or second in strings[where])
            self.assertEqual(found[flag], "1" if expected else "0", (flag, text, second))

    def test_report_ends_with_the_wgl_string_and_wgl_flags_are_set(self):
        with harness.Display() as display:
            found = self.run_check(display)
        self.assertEqual(found.get("hasWGLString"), "1", found)
        wgl = found["WGL_EXTENSIONS"]
        self.assertIn("WGL_ARB_pixel_format", wgl)
        self.assertEqual(found["hasWGLARBPixelFormat"], "1")
        self.assertEqual(found["wglChoosePixelFormatARB"], "1")
        for flag, text in (("hasWGLARBPbuffer", "WGL_ARB_pbuffer"),
                           ("hasWGLARBRenderTexture", "WGL_ARB_render_texture")):
            self.assertEqual(found[flag], "1" if text in wgl else "0", flag)

        report = read_bytes(os.path.join(self.work, "extension.txt")).decode("latin-1")
        expected = (found["GL_VENDOR"] + found["GL_VERSION"] + found["GL_RENDERER"]
                    + found["GL_EXTENSIONS"] + wgl)
        self.assertTrue(report.endswith(wgl), report[-200:])
        self.assertEqual(report, expected)

    def test_programs_need_what_the_windows_driver_gives(self):
        with harness.Display() as display:
            found = self.run_check(display)
        for flag in ("hasARBVertexProgram", "hasARBFragmentProgram", "hasEXTTextureEnvDot3",
                     "hasARBMultitexture", "hasEXTCompiledVertexArray"):
            self.assertEqual(found[flag], "1", flag)
        self.assertEqual(found["glProgramStringARB"], "1")
        self.assertGreaterEqual(int(found["maxTextureUnits"]), 3)


class WindowsReportPath(ExtensionCheckRun):
    """What is at extension.txt before a Windows run: a read-only report is
    kept, as opening it for writing would fail; in a folder that takes no new
    file the report is rewritten in place; a folder there stays and the new
    file made for it is gone; files that ended runs left beside the report
    are removed, and nothing else is."""

    ENDED = "99999996"  # a process id no Wine process has

    def run_in(self, prepare):
        prepare(os.path.join(self.work, "extension.txt"))
        with harness.Display() as display:
            self.run_check(display)

    def test_a_read_only_report_is_kept(self):
        def read_only(report):
            with open(report, "wb") as f:
                f.write(b"old report")
            os.chmod(report, 0o444)

        self.run_in(read_only)
        report = os.path.join(self.work, "extension.txt")
        self.assertEqual(read_bytes(report), b"old report")
        self.assertEqual(os.stat(report).st_mode & 0o777, 0o444)
        self.assertEqual(os.listdir(self.work), ["extension.txt"])

    def test_a_writable_report_in_a_folder_that_takes_no_file_is_rewritten_in_place(self):
        # An immutable folder takes no new file, even from root, while the
        # files in it may still be written.
        report = os.path.join(self.work, "extension.txt")
        with open(report, "wb") as f:
            f.write(b"old report")
        inode = os.stat(report).st_ino
        if subprocess.run(["chattr", "+i", self.work], stderr=subprocess.DEVNULL).returncode != 0:
            raise unittest.SkipTest("chattr +i is not allowed here")
        self.addCleanup(subprocess.run, ["chattr", "-i", self.work])
        self.run_in(lambda report: None)
        self.assertIn(b"WGL_", read_bytes(report))
        self.assertEqual(os.stat(report).st_ino, inode)
        self.assertEqual(os.listdir(self.work), ["extension.txt"])

    def test_a_folder_stays_and_the_new_file_is_removed(self):
        self.run_in(os.mkdir)
        self.assertTrue(os.path.isdir(os.path.join(self.work, "extension.txt")))
        self.assertEqual(os.listdir(os.path.join(self.work, "extension.txt")), [])
        self.assertEqual(os.listdir(self.work), ["extension.txt"])

    def computer_name(self):
        """This machine's name as Windows programs see it, as the new files
        are named by it: lower case, letters, digits and '-'."""
        with harness.Display() as display, harness.WineSession(display) as env:
            result = subprocess.run(["wine", "cmd", "/c", "echo", "%COMPUTERNAME%"], cwd=self.work,
                                    env=env, capture_output=True, timeout=120)
        name = result.stdout.decode("latin-1").strip().lower()
        self.assertRegex(name, "^[a-z0-9-]+$")
        return name

    def test_only_what_ended_runs_of_this_machine_left_is_removed(self):
        name = self.computer_name()
        here = "extension.txt.%s." % name
        removed = [here + "%s.0.new" % self.ENDED, here + "%s.42.new" % self.ENDED]
        # Another machine's (a shared folder), one just written, an
        # untagged name as another machine could have made, names this code
        # does not make.
        kept = ["extension.txt.another-machine.%s.0.new" % self.ENDED,
                "extension.txt.%s.0.new" % self.ENDED, here + "%s.new" % self.ENDED,
                here + "0%s.1.new" % self.ENDED, "other.txt.%s.%s.0.new" % (name, self.ENDED)]
        fresh = here + "%s.3.new" % self.ENDED
        folder = here + "%s.2.new" % self.ENDED
        an_hour_ago = time.time() - 3600

        def leftovers(report):
            for name in removed + kept + [fresh]:
                path = os.path.join(self.work, name)
                with open(path, "wb") as f:
                    f.write(b"x")
                if name != fresh:
                    os.utime(path, (an_hour_ago, an_hour_ago))
            os.mkdir(os.path.join(self.work, folder))

        self.run_in(leftovers)
        self.assertEqual(sorted(os.listdir(self.work)),
                         sorted(kept + [fresh, folder, "extension.txt"]))
        self.assertIn(b"WGL_", read_bytes(os.path.join(self.work, "extension.txt")))


class ProgramsWriteTheReport(unittest.TestCase):
    """Each program rewrites extension.txt in its working folder at start."""

    def wait_for_report(self, program, path, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                # Written in one go at set-up; give the close a moment.
                time.sleep(0.5)
                return read_bytes(path)
            if program.exited():
                break
            time.sleep(0.2)
        self.fail("no report; exit %r, stderr:\n%s" % (program.returncode(), program.stderr()))

    def check_program(self, name, windows):
        with harness.Display() as display:
            with harness.Program(display, name, windows=windows) as program:
                report = self.wait_for_report(program, program.path("extension.txt"))
        text = report.decode("latin-1")
        self.assertIn("GL_ARB_vertex_program", text)
        self.assertNotIn("\0", text)
        if windows:
            # The WGL string comes last.
            self.assertTrue(text.split()[-1].startswith("WGL_"), text[-200:])
            self.assertIn("WGL_ARB_pixel_format", text)
        else:
            self.assertNotIn("WGL_", text)

    def test_a_report_already_there_is_replaced_and_nothing_else_left(self):
        # The report is written beside itself and renamed over the old one,
        # which on Windows takes a rename that replaces.
        def stale_report(run):
            with open(run.path("extension.txt"), "wb") as f:
                f.write(b"stale report")

        for windows in (False, True):
            with self.subTest(windows=windows), harness.Display() as display, \
                    harness.Program(display, "phongdemo", windows=windows,
                                    prepare=stale_report) as program:
                path = program.path("extension.txt")
                deadline = time.time() + 60
                while time.time() < deadline and read_bytes(path) == b"stale report" \
                        and not program.exited():
                    time.sleep(0.2)
                window = display.wait_for_window(harness.WINDOW_NAME, program=program)
                display.press("Escape", window, program=program)
                self.assertEqual(program.wait(60), harness.ESCAPE_EXIT_CODE, program.stderr())
                self.assertIn(b"GL_ARB_vertex_program", read_bytes(path))
                self.assertEqual(sorted(os.listdir(program.work_dir)),
                                 ["data", "extension.txt", "programs"])

    def test_linux_programs(self):
        for name in harness.PROGRAMS:
            with self.subTest(name):
                self.check_program(name, windows=False)

    def test_windows_programs(self):
        for name in harness.PROGRAMS:
            with self.subTest(name):
                self.check_program(name, windows=True)


if __name__ == "__main__":
    harness.main()
