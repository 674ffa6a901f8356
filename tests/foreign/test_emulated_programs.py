"""The arm64 programs of the unpacked arm64 tarball under qemu-user on Xvfb,
beside the amd64 build: each draws the same frozen moment as the amd64
program does, within the levels the GL tests allow between two drawings of
one moment, writes its report and ends with Escape's code.

    VELMORA_RUN_DIR=build/linux-debug/run VELMORA_ARM64_TREE=<unpacked tarball> \\
        python3 tests/foreign/test_emulated_programs.py
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
EMULATOR = "qemu-aarch64-static"
# Both markers in view and apart, the first light's pass and the second's.
FROZEN_TICK = 2356
# The GL tests' levels: more than 4 levels off is a changed pixel; 24 is what
# llvmpipe allows between two drawings of one moment after other histories.
# The arm64 builds of Mesa and GLU round along other paths than the amd64
# ones: most pixels move by a few levels (counted, not judged), and where
# phong's gloss exponent magnifies that, a few dozen highlight pixels go past
# 24. A lost pass, light or texture, or a moment 40 ms off, moves a hundred
# thousand pixels by more.
CHANGED_LEVELS = 4
MOST_LEVELS = 24
MOST_PIXELS_BEYOND = 640 * 480 // 2000


def build_clock_shim(compiler, folder):
    """frozen_clock.c built with the given compiler, or a skip without it."""
    if shutil.which(compiler) is None:
        raise unittest.SkipTest("%s is not installed" % compiler)
    target = os.path.join(folder, compiler + "-frozen_clock.so")
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", target,
                    os.path.join(HERE, "frozen_clock.c"), "-ldl"], check=True)
    return target


class Run(harness.Program):
    """One program on a fresh display, its clock frozen, in a folder of its
    own that links to the data folders beside it in data_dir."""

    def __init__(self, program, data_dir, shim, emulator=()):
        display = harness.Display(640, 480).__enter__()
        self.folder = tempfile.mkdtemp(prefix="velmora-foreign-")
        try:
            for folder in ("data", "programs"):
                os.symlink(os.path.join(data_dir, folder), os.path.join(self.folder, folder))
            env = display.env({"LD_PRELOAD": shim, "VELMORA_FROZEN_TICK": str(FROZEN_TICK),
                               "VELMORA_MESSAGE_BOXES": "stderr"})
            super().__init__(display, command=list(emulator) + [program], cwd=self.folder,
                             env=env)
        except BaseException:
            display.__exit__(None, None, None)
            shutil.rmtree(self.folder, True)
            raise

    def frame(self, timeout):
        """The window's picture once two in a row are the same rendered frame
        (the clock stands still, so every frame is)."""
        window = self.display.wait_for_window(harness.WINDOW_NAME, timeout=timeout, program=self)
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            if self.exited():
                raise AssertionError("ended with %s before drawing: %s"
                                     % (self.returncode(), self.stderr()))
            shot = self.display.screenshot(window)
            if harness.frame_problem(shot) is None:
                if last is not None and shot.tobytes() == last.tobytes():
                    return window, shot
                last = shot
            time.sleep(0.5)
        raise AssertionError("no steady frame within %ss" % timeout)

    def escape(self, window, presses=5, wait=10):
        """The exit code after Escape, held as a person holds it, and how many
        presses it took. Under emulation a frame can take longer than the key
        is held; a press whose release arrives within the same frame is not
        seen (by design), so a person presses again."""
        for press in range(1, presses + 1):
            self.display.focus(window)
            self.display.press("Escape")
            try:
                return self.process.wait(wait), press
            except subprocess.TimeoutExpired:
                pass
        raise AssertionError("still running after %d presses of Escape" % presses)

    def report(self):
        try:
            with open(os.path.join(self.folder, "extension.txt"), "rb") as f:
                return f.read().decode("latin-1")
        except OSError:
            return ""

    def close(self):
        self.__exit__(None, None, None)
        self.display.__exit__(None, None, None)
        shutil.rmtree(self.folder, True)


def difference(a, b):
    """The largest channel difference, and the pixels more than
    CHANGED_LEVELS and more than MOST_LEVELS apart."""
    most = changed = beyond = 0
    for p, q in zip(a.getdata(), b.getdata()):
        d = max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2]))
        most = max(most, d)
        changed += d > CHANGED_LEVELS
        beyond += d > MOST_LEVELS
    return most, changed, beyond


class EmulatedPrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.amd64_dir = harness.linux_run_dir()
        tree = os.environ.get("VELMORA_ARM64_TREE", "")
        cls.arm64_programs = os.path.join(tree, "libexec", "velmora")
        cls.arm64_data = os.path.join(tree, "share", "velmora")
        if not os.path.isfile(os.path.join(cls.arm64_programs, "phongdemo")):
            raise unittest.SkipTest("no arm64 tree in VELMORA_ARM64_TREE=%r" % tree)
        if shutil.which(EMULATOR) is None:
            raise unittest.SkipTest("%s is not installed (qemu-user-static)" % EMULATOR)
        cls.shim_dir = tempfile.mkdtemp(prefix="velmora-shims-")
        cls.native_shim = build_clock_shim("cc", cls.shim_dir)
        cls.arm64_shim = build_clock_shim("aarch64-linux-gnu-gcc", cls.shim_dir)
        cls.screenshot_dir = os.environ.get("VELMORA_SCREENSHOT_DIR")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shim_dir, True)

    def run_program(self, program, data_dir, shim, emulator, timeout):
        run = Run(program, data_dir, shim, emulator)
        try:
            start = time.time()
            window, frame = run.frame(timeout)
            to_frame = time.time() - start
            code, presses = run.escape(window)
            return frame, code, presses, run.report(), to_frame, run.stderr()
        finally:
            run.close()

    def test_both_programs_draw_the_amd64_frame_and_end_on_escape(self):
        for name in harness.PROGRAMS:
            with self.subTest(program=name):
                native, native_code, _, _, _, _ = self.run_program(
                    os.path.join(self.amd64_dir, name), self.amd64_dir, self.native_shim, (), 60)
                frame, code, presses, report, seconds, errors = self.run_program(
                    os.path.join(self.arm64_programs, name), self.arm64_data, self.arm64_shim,
                    (EMULATOR,), 240)
                if self.screenshot_dir:
                    os.makedirs(self.screenshot_dir, exist_ok=True)
                    native.save(os.path.join(self.screenshot_dir, "%s-amd64.png" % name))
                    frame.save(os.path.join(self.screenshot_dir, "%s-arm64.png" % name))
                most, changed, beyond = difference(native, frame)
                print("%s at tick %d: arm64 under %s: first steady frame after %.1f s, exit "
                      "code %s after %d Escape press(es); against amd64 (exit code %s): %d pixels more than %d levels "
                      "apart, %d more than %d, at most %d levels"
                      % (name, FROZEN_TICK, EMULATOR, seconds, code, presses, native_code, changed,
                         CHANGED_LEVELS, beyond, MOST_LEVELS, most), flush=True)
                self.assertEqual(native.size, frame.size)
                self.assertEqual(code, harness.ESCAPE_EXIT_CODE, errors)
                self.assertEqual(native_code, harness.ESCAPE_EXIT_CODE)
                self.assertIn("llvmpipe", report)
                self.assertIn("GL_ARB_vertex_program", report)
                self.assertLessEqual(beyond, MOST_PIXELS_BEYOND)


if __name__ == "__main__":
    harness.main()
