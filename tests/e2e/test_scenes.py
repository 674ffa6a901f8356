"""Both programs end to end, natively under Xvfb and as Windows builds under
Wine: the first frames, the markers and the key picture, L, F8 and back,
Escape, the exit code and the report file."""

import os
import time
import unittest

import harness

from harness import ESCAPE_EXIT_CODE, MARKER, QUESTION_CAPTION

# Where the screenshots of a run go when VELMORA_SCREENSHOT_DIR is set.
SCREENSHOT_DIR = os.environ.get("VELMORA_SCREENSHOT_DIR")


def marker_pixels(image):
    """Pixels at the core of an 8 x 8 marker square: 16 per visible marker.
    Single pixels of that colour in a saturated highlight do not count."""
    width, height = image.size
    data = image.load()
    core = 0
    for index, p in enumerate(image.getdata()):
        if p != MARKER:
            continue
        x, y = index % width, index // width
        if 2 <= x < width - 2 and 2 <= y < height - 2 and all(
                data[x + dx, y + dy] == MARKER for dx in range(-2, 3) for dy in range(-2, 3)):
            core += 1
    return core


def corner_bright_pixels(image):
    width, height = image.size
    corner = image.crop((width - 256, height - 256, width, height))
    return sum(1 for p in corner.getdata() if min(p) > 200)


class SceneRun:
    """One program started on a fresh display, with its client area found."""

    def __init__(self, test, program, windows):
        self.test = test
        self.name = program
        self.windows = windows

    def __enter__(self):
        # Under Wine the window has a frame: a larger screen lets it keep its
        # 640 x 480 client area (and full screen is then refused and answered).
        # The native window has none, and the screen's own mode is full screen.
        size = (800, 600) if self.windows else (640, 480)
        self.display = harness.Display(*size).__enter__()
        self.program = harness.Program(self.display, self.name, windows=self.windows,
                                       extra_env={"VELMORA_MESSAGE_BOXES": "stderr"})
        self.report = self.program.path("extension.txt")
        self.window = self.display.wait_for_window(harness.WINDOW_NAME, timeout=60,
                                                   program=self.program)
        self.display.focus(self.window)
        return self

    def __exit__(self, *exc):
        self.program.kill()
        self.display.__exit__(*exc)
        return False

    def after_switch(self, timeout=60):
        """The program's window after F8. Where the display refuses the
        full-screen mode the program asks whether to go on in a window; the
        answer is yes (Return on the default button)."""
        deadline = time.time() + timeout
        time.sleep(1.0)
        while time.time() < deadline:
            for box in self.display.find_windows(QUESTION_CAPTION):
                self.display.focus(box)
                self.display.press("Return")
                time.sleep(1.0)
            for window in self.display.find_windows(harness.WINDOW_NAME):
                try:
                    if self.display.geometry(window)["map_state"] == "IsViewable":
                        time.sleep(2.0)
                        if not self.display.find_windows(QUESTION_CAPTION):
                            self.display.wait_for_drawing(window, program=self.program)
                            return window
                except RuntimeError:
                    pass
            self.test.assertFalse(self.program.exited(), self.program.stderr())
            time.sleep(0.3)
        raise AssertionError("no window after F8 within %ss" % timeout)

    def client(self):
        return self.display.client_window(self.window)

    def shot(self):
        return self.display.screenshot(self.client())

    def settle(self, seconds=1.5):
        time.sleep(seconds)

    def most_marker_pixels(self, seconds, stop_above=None):
        """The largest marker-coloured area over screenshots for a while."""
        most = 0
        deadline = time.time() + seconds
        while time.time() < deadline:
            most = max(most, marker_pixels(self.shot()))
            if stop_above is not None and most > stop_above:
                break
            time.sleep(0.2)
        return most

    def save(self, label, image):
        if SCREENSHOT_DIR:
            os.makedirs(SCREENSHOT_DIR, exist_ok=True)
            platform = "windows" if self.windows else "linux"
            image.save(os.path.join(SCREENSHOT_DIR, "%s-%s-%s.png" % (self.name, platform,
                                                                     label)))


class ScenesEndToEnd(unittest.TestCase):
    def run_scene(self, program, windows):
        with SceneRun(self, program, windows) as run:
            run.settle(3.0 if windows else 1.5)
            first = run.shot()
            self.assertEqual(first.size, (640, 480))
            self.assertIsNone(harness.frame_problem(first))
            run.save("start", first)
            self.assertGreater(corner_bright_pixels(first), 300, "no key picture in the corner")

            self.assertTrue(os.path.exists(run.report), "extension.txt was not written")
            with open(run.report, "rb") as report:
                text = report.read()
            self.assertIn(b"GL_ARB_vertex_program", text)
            started = os.stat(run.report).st_mtime

            # Two markers while both lights are on, at most one after L.
            self.assertGreater(run.most_marker_pixels(8.0, stop_above=20), 20,
                               "never saw both markers")
            run.display.press("l", run.window)
            self.assertLessEqual(run.most_marker_pixels(5.0), 16,
                                 "the second marker stays after L")
            run.display.press("l", run.window)
            self.assertGreater(run.most_marker_pixels(8.0, stop_above=20), 20,
                               "the second marker is not back after a second L")

            # Full screen and back: a new context with the scene set up again.
            time.sleep(1.1)
            for _ in range(2):
                run.display.press("F8", run.window)
                run.window = run.after_switch()
            run.display.focus(run.window)
            run.settle()
            again = run.shot()
            self.assertIsNone(harness.frame_problem(again))
            self.assertGreater(corner_bright_pixels(again), 300)
            self.assertGreater(os.stat(run.report).st_mtime, started,
                               "extension.txt was not rewritten by the new context")
            run.save("after-f8", again)

            run.display.press("Escape", run.window)
            self.assertEqual(run.program.wait(30), ESCAPE_EXIT_CODE, run.program.stderr())

    def test_phongdemo_linux(self):
        self.run_scene("phongdemo", windows=False)

    def test_dot3demo_linux(self):
        self.run_scene("dot3demo", windows=False)

    def test_phongdemo_windows(self):
        self.run_scene("phongdemo", windows=True)

    def test_dot3demo_windows(self):
        self.run_scene("dot3demo", windows=True)


class MissingExtensions(unittest.TestCase):
    """A driver without an extension a scene needs: the message, exit code 1.
    Mesa's extension override takes the extension away (with any longer name
    that begins with it, since the names are looked for as text)."""

    CASES = [
        ("phongdemo", "-GL_ARB_vertex_program",
         "[[ERROR]] ARB_vertex_program Extension wird nicht unterstützt !"),
        ("phongdemo", "-GL_ARB_fragment_program -GL_ARB_fragment_program_shadow",
         "[[ERROR]] ARB_fragment_program Extension wird nicht unterstützt !"),
        ("dot3demo", "-GL_EXT_texture_env_dot3",
         "[[ERROR]] GL_EXT_texture_env_dot3 Extension wird nicht unterstützt !"),
        ("dot3demo", "-GL_ARB_vertex_program -GL_EXT_texture_env_dot3",
         "[[ERROR]] ARB_vertex_program Extension wird nicht unterstützt !"),
        ("phongdemo", "-GL_EXT_texture_env_combine",
         "[[ERROR]] GL_ARB_multitexture Extension wird nicht unterstützt !"),
        ("dot3demo", "-GL_ARB_multitexture",
         "[[ERROR]] GL_ARB_multitexture Extension wird nicht unterstützt !"),
    ]

    def test_each_missing_extension_ends_with_its_message(self):
        harness.linux_run_dir()
        for program, override, message in self.CASES:
            with self.subTest(program=program, override=override):
                with harness.Display() as display:
                    run = harness.Program(display, program, extra_env={
                        "VELMORA_MESSAGE_BOXES": "stderr",
                        "MESA_EXTENSION_OVERRIDE": override})
                    with run:
                        self.assertEqual(run.wait(30), 1, run.stderr())
                        errors = run.stderr()
                        self.assertIn(message, errors)
                        # Only the first failing check speaks.
                        self.assertEqual(errors.count("[ERROR]"), 1, errors)


if __name__ == "__main__":
    harness.main()
