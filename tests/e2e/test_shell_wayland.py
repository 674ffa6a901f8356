"""The Linux build as a native Wayland client (weston, no DISPLAY): the
full-screen switch there and back, which destroys the window and makes a new
one each time."""

import shutil
import time
import unittest

import harness
from harness import ESCAPE_EXIT_CODE, QUESTION, Display, Program, Weston
from harness.wayland import HOLD


@unittest.skipIf(shutil.which("weston") is None, "weston is not installed")
class WaylandFullScreenSwitch(unittest.TestCase):

    def test_f8_there_and_back_then_escape(self):
        for program in harness.PROGRAMS:
            with self.subTest(program=program), Display(1024, 768) as display, \
                    Weston(display) as weston:
                weston.wait_for_desktop()
                self.switch_there_and_back(display, weston, program)

    def switch_there_and_back(self, display, weston, program):
        output = weston.window
        with Program(weston, program) as run:
            display.wait_for_drawing(output, program=run)
            # weston's panel shows beside the window (and the window's shadow
            # may reach it), and the scene covers it in full screen.
            panel = self.panel(display.screenshot(output))
            for step, covered in (("full screen", True), ("windowed again", False)):
                self.press(display, output, "F8", run)
                self.assertTrue(self.wait_for_panel(display, output, panel, covered, run),
                                "%s: weston's panel is %s" % (
                                    step, "still shown" if covered else "still covered"))
                # The switch made a new window, and it draws.
                display.wait_for_drawing(output, program=run)
            self.assertNotIn(QUESTION, run.stderr())
            self.press(display, output, "Escape", run)
            self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())

    @staticmethod
    def press(display, output, key, run):
        """A key pressed into weston's window, which has had the focus since
        weston started: it is not moved there again."""
        display.wait_for_drawing(output, program=run)
        display.press(key, hold=HOLD)

    @staticmethod
    def panel(image):
        """The launcher corner of weston's panel, at the output's top left."""
        return image.crop((0, 0, 24, 24)).tobytes()

    def wait_for_panel(self, display, output, panel, covered, run, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if run.exited():
                self.fail("the program ended with %s; stderr:\n%s"
                          % (run.returncode(), run.stderr()))
            if (self.panel(display.screenshot(output)) != panel) == covered:
                return True
            time.sleep(0.2)
        return False


if __name__ == "__main__":
    harness.main()
