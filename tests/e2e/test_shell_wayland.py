"""The Linux build as a native Wayland client (weston, no DISPLAY): the
full-screen switch there and back, which destroys the window and makes a new
one each time; the compositor going away mid-run; a compositor without a
seat."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import ESCAPE_EXIT_CODE, QUESTION, SLOW_FRAME_KEY_HOLD, Display, Program, Weston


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
        display.press(key, hold=SLOW_FRAME_KEY_HOLD)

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


@unittest.skipIf(shutil.which("weston") is None, "weston is not installed")
class LostCompositor(unittest.TestCase):
    """weston ended under a running program ends it as a lost X server does:
    exit 1, and a line naming the compositor."""

    LOST = "(the connection to the Wayland compositor at WAYLAND_DISPLAY=wayland-velmora is lost: "

    def test_compositor_killed_in_a_window_and_in_full_screen(self):
        for full, ending in ((False, signal.SIGKILL), (False, signal.SIGTERM),
                             (True, signal.SIGKILL), (True, signal.SIGTERM)):
            with self.subTest(full_screen=full, signal=ending.name), \
                    Display(1024, 768) as display, Weston(display) as weston:
                weston.wait_for_desktop()
                output = weston.window
                with Program(weston, "phongdemo") as run:
                    display.wait_for_drawing(output, program=run)
                    if full:
                        panel = WaylandFullScreenSwitch.panel(display.screenshot(output))
                        display.press("F8", hold=SLOW_FRAME_KEY_HOLD)
                        deadline = time.time() + 60
                        while WaylandFullScreenSwitch.panel(display.screenshot(output)) == panel:
                            self.assertLess(time.time(), deadline, "no full screen")
                            self.assertFalse(run.exited(), run.stderr())
                            time.sleep(0.2)
                        display.wait_for_drawing(output, program=run)
                    weston.process.send_signal(ending)
                    weston.process.wait(30)
                    self.assertEqual(run.wait(30), 1, run.stderr())
                    self.assertIn(self.LOST, run.stderr())


@unittest.skipIf(shutil.which("weston") is None, "weston is not installed")
class CompositorWithoutASeat(unittest.TestCase):

    def test_headless_weston_gives_the_display_failure_line(self):
        # weston's headless backend offers outputs but no seat: no keyboard
        # could ever end the program.
        runtime = tempfile.mkdtemp(prefix="velmora-headless-")
        compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=wayland-headless",
             "--idle-time=0"], env=dict(os.environ, XDG_RUNTIME_DIR=runtime),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 30
            while not os.path.exists(os.path.join(runtime, "wayland-headless")):
                self.assertIsNone(compositor.poll(), "weston's headless backend did not start")
                self.assertLess(time.time(), deadline, "weston's headless backend did not start")
                time.sleep(0.1)
            for driver in (None, "wayland"):
                with self.subTest(SDL_VIDEODRIVER=driver):
                    env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                               WAYLAND_DISPLAY="wayland-headless", VELMORA_MESSAGE_BOXES="stderr")
                    env.pop("DISPLAY", None)
                    env.pop("SDL_VIDEODRIVER", None)
                    if driver:
                        env["SDL_VIDEODRIVER"] = driver
                    result = subprocess.run(
                        [os.path.join(harness.linux_run_dir(), "phongdemo")],
                        cwd=harness.linux_run_dir(), env=env, stdin=subprocess.DEVNULL,
                        capture_output=True, timeout=60)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("(no window can be opened: no display to show windows on: "
                                  "WAYLAND_DISPLAY=wayland-headless: the compositor offers no "
                                  "seat (no keyboard to read keys from))",
                                  result.stderr.decode("utf-8", "replace").splitlines())
        finally:
            compositor.terminate()
            compositor.wait(10)
            shutil.rmtree(runtime, True)


if __name__ == "__main__":
    harness.main()
