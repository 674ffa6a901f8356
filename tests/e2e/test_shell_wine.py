"""The Windows build under Wine on Xvfb: it starts, makes its context,
draws, and Escape ends it with the same exit code as on Linux."""

import time
import unittest

import harness
from harness import ESCAPE_EXIT_CODE, WINDOW_NAME, Display, Program


class WindowsBuildUnderWine(unittest.TestCase):

    def setUp(self):
        harness.windows_run_dir()  # skips, saying why, without a Windows build

    def test_starts_draws_and_ends_on_escape(self):
        for program in harness.PROGRAMS:
            # A screen larger than the framed window, so the whole client shows.
            with self.subTest(program=program), Display(800, 600) as display, \
                    Program(display, program, windows=True) as run:
                window = display.wait_for_window(WINDOW_NAME, timeout=90, program=run)
                self.assertIn(WINDOW_NAME, display.window_name(window))
                time.sleep(1.0)
                client = display.client_window(window)
                geometry = display.geometry(client)
                # The framed window fits this screen, so the client is the
                # whole 640 x 480 (only on a 640 x 480 screen does Wine trim
                # it, to 465 high).
                self.assertEqual((geometry["width"], geometry["height"]), (640, 480), geometry)
                problem = harness.frame_problem(display.screenshot(client))
                self.assertIsNone(problem, problem)

                display.press("Escape", window, program=run)
                self.assertEqual(run.wait(60), ESCAPE_EXIT_CODE, run.stderr())

    def test_close_box_ends_with_zero(self):
        with Display(640, 480) as display, \
                Program(display, "phongdemo", windows=True) as run:
            window = display.wait_for_window(WINDOW_NAME, timeout=90, program=run)
            time.sleep(0.5)
            display.close_window(window)
            self.assertEqual(run.wait(60), 0, run.stderr())


if __name__ == "__main__":
    harness.main()
