"""The Linux build as a native Wayland client (weston, no DISPLAY): the
full-screen switch there and back, which destroys the window and makes a new
one each time."""

import shutil
import unittest

import harness
from harness import ESCAPE_EXIT_CODE, QUESTION, Display, Program, Weston


@unittest.skipIf(shutil.which("weston") is None, "weston is not installed")
class WaylandFullScreenSwitch(unittest.TestCase):

    def test_f8_there_and_back_then_escape(self):
        for program in harness.PROGRAMS:
            with self.subTest(program=program), Display(1024, 768) as display, \
                    Weston(display) as weston, Program(weston, program) as run:
                output = weston.window
                display.wait_for_drawing(output, program=run)
                windowed = display.screenshot(output)
                for step in ("full screen", "windowed again"):
                    display.press("F8", output, program=run)
                    # The new window draws: the program survived the switch.
                    display.wait_for_drawing(output, program=run)
                    self.assertFalse(run.exited(), "%s: ended with %s; stderr:\n%s"
                                     % (step, run.returncode(), run.stderr()))
                    if step == "full screen":
                        # The scene now covers weston's desktop around the window.
                        full = display.screenshot(output)
                        self.assertGreater(self.changed_corner_pixels(windowed, full), 0,
                                           "the window did not go full screen")
                self.assertNotIn(QUESTION, run.stderr())
                display.press("Escape", output, program=run)
                self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())

    @staticmethod
    def changed_corner_pixels(before, after):
        """Pixels of the output's 32 x 32 corners that differ: the desktop
        shows there around a 640 x 480 window, the scene in full screen."""
        width, height = before.size
        changed = 0
        for left, top in ((0, height - 32), (width - 32, height - 32)):
            box = (left, top, left + 32, top + 32)
            changed += sum(1 for p, q in zip(before.crop(box).getdata(),
                                            after.crop(box).getdata()) if p != q)
        return changed


if __name__ == "__main__":
    harness.main()
