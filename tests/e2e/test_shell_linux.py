"""The shell of the Linux build, driven from outside on Xvfb: the window,
Escape and the close box, no display at all, the full-screen switch with
and without a display mode to switch to, and the mode put back however a
full-screen run ends."""

import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import (ERROR_CAPTION, ESCAPE_EXIT_CODE, NO_CONTEXT, QUESTION, QUESTION_CAPTION,
                     WINDOW_NAME, Display, ExtraMode, Program, screen_mode)


class WindowedRun(unittest.TestCase):

    def test_window_frame_and_escape(self):
        for program in harness.PROGRAMS:
            with self.subTest(program=program), Display(640, 480) as display, \
                    Program(display, program) as run:
                window = display.wait_for_window(WINDOW_NAME, program=run)
                self.assertIn(WINDOW_NAME, display.window_name(window))
                geometry = display.geometry(window)
                self.assertEqual((geometry["width"], geometry["height"]), (640, 480))
                self.assertFalse(display.cursor_hidden())
                # A loaded machine or a sanitizer build can take seconds to the
                # first frame: a fixed pause saw a black window there.
                display.wait_for_drawing(window, program=run)
                problem = harness.frame_problem(display.screenshot(window))
                self.assertIsNone(problem, problem)

                display.press("Escape", window, program=run)
                self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())

    def test_close_box_ends_with_zero(self):
        with Display(640, 480) as display, Program(display, "phongdemo") as run:
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.close_window(window)
            self.assertEqual(run.wait(), 0, run.stderr())

    def test_without_a_display_no_window_is_made_and_it_ends_with_one(self):
        # With no display SDL would fall back to drawing nowhere, and the
        # program would run unseen until killed. The program's own line comes
        # first, whether or not a Wayland socket could be looked for.
        runtime_dir = tempfile.mkdtemp(prefix="velmora-runtime-")
        try:
            for program in harness.PROGRAMS:
                for runtime in (None, runtime_dir):
                    with self.subTest(program=program, XDG_RUNTIME_DIR=runtime):
                        env = dict(os.environ)
                        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                     "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"):
                            env.pop(name, None)
                        if runtime:
                            env["XDG_RUNTIME_DIR"] = runtime
                        result = subprocess.run(
                            [os.path.join(harness.linux_run_dir(), program)],
                            cwd=harness.linux_run_dir(), env=env, capture_output=True,
                            timeout=60)
                        self.assertEqual(result.returncode, 1, result.stderr)
                        lines = result.stderr.decode("utf-8", "replace").splitlines()
                        self.assertTrue(lines, "nothing on standard error")
                        self.assertEqual(lines[0],
                                         "(no window can be opened: no display to show "
                                         "windows on (DISPLAY and WAYLAND_DISPLAY are not "
                                         "set))")
        finally:
            os.rmdir(runtime_dir)

    def test_window_is_opaque_on_screens_that_give_an_alpha_visual(self):
        # A compositing manager blends a 32-deep window by its alpha, and
        # dot3demo's combiner leaves its dot product there: the window must
        # stay opaque, as a GL window is on Windows.
        for depth in (16, 30):
            for program in harness.PROGRAMS:
                with self.subTest(depth=depth, program=program), \
                        Display(640, 480, depth) as display, Program(display, program) as run:
                    window = display.wait_for_window(WINDOW_NAME, program=run)
                    display.wait_for_drawing(window, program=run)
                    for _ in range(3):
                        alphas = harness.window_alphas(display.name, window)
                        self.assertIsNotNone(alphas, "the window is not 32 deep here")
                        self.assertEqual(len(alphas), 640 * 480)
                        translucent = sum(1 for a in alphas if a != 255)
                        self.assertEqual(translucent, 0, "%d of %d pixels are translucent"
                                         % (translucent, len(alphas)))
                        time.sleep(0.2)

    def test_window_destroyed_by_another_client_ends_as_by_the_close_box(self):
        # xdotool windowclose destroys the X window itself (XDestroyWindow),
        # which no window manager's close box does.
        for program in harness.PROGRAMS:
            with self.subTest(program=program), Display(640, 480) as display, \
                    Program(display, program) as run:
                window = display.wait_for_window(WINDOW_NAME, program=run)
                display.wait_for_drawing(window, program=run)
                display.run("xdotool", "windowclose", str(window))
                self.assertEqual(run.wait(), 0, run.stderr())
                self.assertNotIn("X Error of failed request", run.stderr())
                # The requests that fail on the gone window are expected.
                self.assertNotIn("(X error", run.stderr())
                self.assertNotIn("Assertion", run.stderr())

    def test_without_a_usable_gl_driver_the_rendering_context_box_ends_it_with_one(self):
        no_drivers = tempfile.mkdtemp(prefix="velmora-no-dri-")
        try:
            for program in harness.PROGRAMS:
                with self.subTest(program=program), Display(640, 480) as display, \
                        Program(display, program,
                                extra_env={"LIBGL_DRIVERS_PATH": no_drivers}) as run:
                    box = display.wait_for_window(ERROR_CAPTION, program=run)
                    self.assertEqual(display.window_name(box), ERROR_CAPTION)
                    self.assertIn("[%s] %s" % (ERROR_CAPTION, NO_CONTEXT), run.stderr())
                    display.press("Return", box)
                    self.assertEqual(run.wait(), 1, run.stderr())
                    self.assertNotIn("X Error of failed request", run.stderr())
        finally:
            os.rmdir(no_drivers)


def run_to_escape(test, display, run):
    """The program is not held: its window draws, and Escape ends it."""
    window = display.wait_for_window(WINDOW_NAME, program=run)
    display.press("Escape", window, program=run)
    test.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())


def leftovers(run):
    """Files in the working folder besides the ones a run has."""
    return sorted(set(os.listdir(run.work_dir)) - {"data", "programs", "extension.txt"})


class ReportFile(unittest.TestCase):
    """Whatever extension.txt is when the program starts, the program is not
    held by it and writes through no link: the report takes its place, or,
    where nothing can take it, is not written."""

    def test_what_is_at_the_report_path(self):
        outside = tempfile.mkdtemp(prefix="velmora-outside-")
        try:
            kept = os.path.join(outside, "kept.txt")
            absent = os.path.join(outside, "absent.txt")

            def fifo(run):
                os.mkfifo(run.path("extension.txt"))

            def dangling(run):
                os.symlink(absent, run.path("extension.txt"))

            def outside_file(run):
                with open(kept, "w") as f:
                    f.write("not the report")
                os.symlink(kept, run.path("extension.txt"))

            def folder(run):
                os.mkdir(run.path("extension.txt"))

            def device(run):
                os.symlink("/dev/null", run.path("extension.txt"))

            # (what is there, replaced by the report)
            cases = [(fifo, True), (dangling, True), (outside_file, True), (folder, False),
                     (device, True)]
            for prepare, replaced in cases:
                if os.path.lexists(absent):
                    os.remove(absent)
                with self.subTest(case=prepare.__name__), Display(640, 480) as display, \
                        Program(display, "phongdemo", prepare=prepare) as run:
                    run_to_escape(self, display, run)
                    report = run.path("extension.txt")
                    if replaced:
                        self.assertFalse(os.path.islink(report))
                        with open(report, "rb") as f:
                            self.assertIn(b"GL_ARB_vertex_program", f.read())
                    else:
                        self.assertTrue(os.path.isdir(report))
                        self.assertEqual(os.listdir(report), [])
                    self.assertEqual(leftovers(run), [])
                    self.assertFalse(os.path.lexists(absent))
                    if prepare is outside_file:
                        with open(kept) as f:
                            self.assertEqual(f.read(), "not the report")
        finally:
            shutil.rmtree(outside, True)


def folder_without(run, folder, name):
    """Makes the run's folder (data/ or programs/) links to the real files,
    name left out; returns the path name would have."""
    real = os.path.realpath(run.path(folder))
    os.remove(run.path(folder))
    os.mkdir(run.path(folder))
    for entry in os.listdir(real):
        if entry != name:
            os.symlink(os.path.join(real, entry), os.path.join(run.path(folder), entry))
    return os.path.join(run.path(folder), name)


def data_without(name, replacement=None):
    """A prepare step: the run's data/ as links to the real files, with name
    left out, or written as the bytes replacement."""

    def prepare(run):
        path = folder_without(run, "data", name)
        if replacement is not None:
            with open(path, "wb") as f:
                f.write(replacement)

    return prepare


class FifoWithoutAWriter(unittest.TestCase):
    """A FIFO that nothing ever writes to, in place of a picture or a GPU
    program, holds no program: it is told as a file that cannot be read."""

    def test_a_fifo_in_place_of_a_picture_or_a_program(self):
        picture = harness.KEY_PICTURES["phongdemo"]
        # (folder, file, what standard error shows, exit code; None: goes on)
        cases = [("data", picture, "[Error] Failed to open DIB file ./data/%s." % picture, None),
                 ("programs", "phong.vp", "cannot read program file ./programs/phong.vp.", 1)]
        for folder, name, message, exit_code in cases:

            def prepare(run):
                os.mkfifo(folder_without(run, folder, name))

            with self.subTest(file=name), Display(640, 480) as display, \
                    Program(display, "phongdemo", prepare=prepare,
                            extra_env={"VELMORA_MESSAGE_BOXES": "stderr"}) as run:
                if exit_code is None:
                    run_to_escape(self, display, run)
                else:
                    self.assertEqual(run.wait(), exit_code, run.stderr())
                self.assertIn(message, run.stderr())


class ClosedStandardStreams(unittest.TestCase):
    """Started with standard streams closed, the boxes still appear and the
    program goes on (or ends) as with them open."""

    STREAMS = [(0,), (1,), (2,), (0, 1, 2)]

    def test_a_missing_picture_box_and_the_program_goes_on(self):
        picture = harness.KEY_PICTURES["phongdemo"]
        for streams in self.STREAMS:
            with self.subTest(closed=streams), Display(640, 480) as display, \
                    Program(display, "phongdemo", prepare=data_without(picture),
                            extra_env={"VELMORA_MESSAGE_BOXES": "stderr"},
                            close_streams=streams) as run:
                display.wait_for_window(WINDOW_NAME, program=run)
                for fd in streams:
                    # No file of the program's took the closed stream's number.
                    self.assertEqual(os.readlink("/proc/%d/fd/%d" % (run.process.pid, fd)),
                                     "/dev/null")
                run_to_escape(self, display, run)
                if 2 not in streams:
                    self.assertIn("[Error] Failed to open DIB file ./data/%s." % picture,
                                  run.stderr())

    def test_the_damaged_mesh_box_ends_it_with_one(self):
        for streams in self.STREAMS:
            with self.subTest(closed=streams), Display(640, 480) as display, \
                    Program(display, "phongdemo", prepare=data_without("tric.cnd", b"\x01\x00"),
                            extra_env={"VELMORA_MESSAGE_BOXES": "stderr"},
                            close_streams=streams) as run:
                self.assertEqual(run.wait(), 1, run.stderr())
                if 2 not in streams:
                    self.assertIn("[[error]] mesh file ./data/tric.cnd is damaged", run.stderr())


class BrokenOutputPipe(unittest.TestCase):
    """Standard output and error into a pipe whose reader has gone, as in
    `phongdemo 2>&1 | head -c0`: the echo of a box fails quietly."""

    def test_a_missing_picture_box_shows_and_the_program_goes_on(self):
        picture = harness.KEY_PICTURES["phongdemo"]
        with Display(640, 480) as display, \
                Program(display, "phongdemo", prepare=data_without(picture),
                        output_to_closed_pipe=True) as run:
            box = display.wait_for_window("Error", program=run)
            self.assertEqual(display.window_name(box), "Error")
            display.press("Return", box)
            self.assertTrue(display.wait_until_gone(box))
            run_to_escape(self, display, run)


class FullScreenSwitch(unittest.TestCase):

    def test_switch_on_a_screen_with_the_mode(self):
        # SDL names no pixel format for a 30-bit screen's modes.
        for depth in (24, 30):
            with self.subTest(depth=depth):
                self.switch_and_back(depth)

    def switch_and_back(self, depth):
        with Display(640, 480, depth) as display, Program(display, "phongdemo") as run:
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.press("F8", window, program=run)
            full = self.wait_for_cursor(display, hidden=True)
            window = display.wait_for_window(WINDOW_NAME, program=run)
            geometry = display.geometry(window)
            self.assertEqual((geometry["x"], geometry["y"], geometry["width"],
                              geometry["height"]), (0, 0, 640, 480))
            self.assertTrue(full, "the cursor stays visible in full screen")

            display.press("F8", window, program=run)
            self.assertFalse(self.wait_for_cursor(display, hidden=False),
                             "the cursor stays hidden after leaving full screen")
            window = display.wait_for_window(WINDOW_NAME, program=run)
            geometry = display.geometry(window)
            self.assertEqual((geometry["width"], geometry["height"]), (640, 480))
            self.assertNotIn(QUESTION, run.stderr())

            display.press("Escape", window, program=run)
            self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())

    def test_no_mode_asks_yes_goes_on_windowed_no_ends_with_zero(self):
        with Display(1024, 768) as display, Program(display, "phongdemo") as run:
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.press("F8", window, program=run)
            box = display.wait_for_window(QUESTION_CAPTION, program=run)
            self.assertEqual(display.window_name(box), QUESTION_CAPTION)
            self.assertIn("[%s] %s" % (QUESTION_CAPTION, QUESTION), run.stderr())
            display.press("Return", box)  # Yes

            window = display.wait_for_window(WINDOW_NAME, program=run)
            geometry = display.geometry(window)
            self.assertEqual((geometry["width"], geometry["height"]), (640, 480))
            self.assertFalse(display.cursor_hidden())
            self.assertFalse(run.exited())

            # The next F8 tries again; this time the answer is No.
            display.press("F8", window, program=run)
            box = display.wait_for_window(QUESTION_CAPTION, program=run)
            display.press("Escape", box)  # No
            self.assertEqual(run.wait(), 0, run.stderr())
            self.assertEqual(run.stderr().count(QUESTION), 2)

    def test_question_box_reads_on_every_screen_in_the_user_language(self):
        # Which labels each locale setting gives, by the usual precedence.
        german, english = "Ja/Nein", "Yes/No"
        locales = [
            ({"LANG": "de_DE.UTF-8"}, german),
            ({"LANG": "C"}, english),
            ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, english),
            ({"LC_MESSAGES": "de_AT.UTF-8", "LANG": "C"}, german),
            ({"LANG": "dex_DE"}, english),
        ]
        # The box's own colours, as a person sees them, on each screen depth.
        white, black = (255, 255, 255), (0, 0, 0)
        buttons = {}
        for depth in (16, 24, 30):
            for env, labels in locales if depth == 24 else locales[:1]:
                with self.subTest(depth=depth, env=env):
                    shot = self.ask_and_answer(depth, env)
                    colours = sorted(shot.getcolors(shot.width * shot.height), reverse=True)
                    self.assertEqual(colours[0][1], white, "the box's background")
                    self.assertGreater(colours[0][0], shot.width * shot.height // 2)
                    ink = sum(n for n, c in colours if c == black)
                    self.assertGreater(ink, 300, "hardly any black text")
                    # The button strip's dark pixels: its labels.
                    strip = shot.crop((0, shot.height - 50, shot.width, shot.height))
                    mask = bytes(1 if max(c) < 100 else 0 for c in strip.getdata())
                    buttons.setdefault(labels, set()).add(mask)
        self.assertEqual(len(buttons[german]), 1, "German labels differ between screens")
        self.assertEqual(len(buttons[english]), 1, "English labels differ between settings")
        self.assertNotEqual(buttons[german], buttons[english])

    def ask_and_answer(self, depth, locale):
        """The question box's picture; answered Yes, then No the second time."""
        env = {"LC_ALL": "", "LC_MESSAGES": "", "LANG": ""}
        env.update(locale)
        with Display(1024, 768, depth) as display, \
                Program(display, "phongdemo", extra_env=env) as run:
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.press("F8", window, program=run)
            box = display.wait_for_window(QUESTION_CAPTION, program=run)
            time.sleep(0.5)
            shot = display.screenshot(box)
            display.press("Return", box)  # Yes
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.press("F8", window, program=run)
            box = display.wait_for_window(QUESTION_CAPTION, program=run)
            display.press("Escape", box)  # No
            self.assertEqual(run.wait(), 0, run.stderr())
            self.assertEqual(run.stderr().count("[%s] %s" % (QUESTION_CAPTION, QUESTION)), 2)
            return shot

    @staticmethod
    def wait_for_cursor(display, hidden, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if display.cursor_hidden() == hidden:
                break
            time.sleep(0.1)
        return display.cursor_hidden()


class ModeAfterAFullScreenRun(unittest.TestCase):
    """On a 1024 x 768 screen that also offers 640 x 480, full screen changes
    the mode, and the screen gets its own mode back however the program then
    ends: by its keys, by any fatal signal (ending as that signal ends a
    program), or by losing its X connection."""

    DESKTOP = ((1024, 768), (1024, 768))  # (screen, mode shown)
    FULL = ((640, 480), (640, 480))
    # Signal numbers on Linux; each kills the program, as its default action.
    SIGNALS = [("SIGHUP", 1), ("SIGINT", 2), ("SIGQUIT", 3), ("SIGABRT", 6),
               ("SIGUSR1", 10), ("SIGUSR2", 12), ("SIGALRM", 14), ("SIGTERM", 15),
               ("SIGRTMIN", 34)]

    @classmethod
    def setUpClass(cls):
        # SIGQUIT and SIGABRT dump core: not the hundreds of megabytes here.
        cls.core_limit = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, cls.core_limit[1]))

    @classmethod
    def tearDownClass(cls):
        resource.setrlimit(resource.RLIMIT_CORE, cls.core_limit)

    def full_screen(self, display, run):
        window = display.wait_for_window(WINDOW_NAME, program=run)
        self.assertEqual(screen_mode(display.name), self.DESKTOP)
        display.press("F8", window, program=run)
        self.assertEqual(self.wait_for_mode(display, self.FULL), self.FULL, run.stderr())
        return display.wait_for_window(WINDOW_NAME, program=run)

    @staticmethod
    def wait_for_mode(display, mode, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline and screen_mode(display.name) != mode:
            time.sleep(0.1)
        return screen_mode(display.name)

    def test_each_fatal_signal(self):
        for name, number in self.SIGNALS:
            with self.subTest(signal=name), Display(1024, 768) as display, \
                    ExtraMode(display.name), Program(display, "phongdemo") as run:
                self.full_screen(display, run)
                run.process.send_signal(number)
                self.assertEqual(run.wait(), -number, run.stderr())
                self.assertEqual(screen_mode(display.name), self.DESKTOP)

    def test_a_signal_while_a_message_box_waits_in_full_screen(self):
        # The main loop does not run while the box waits for its answer.
        picture = harness.KEY_PICTURES["phongdemo"]
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo", prepare=data_without(picture)) as run:
            box = display.wait_for_window("Error", program=run)
            display.press("Return", box)
            window = display.wait_for_window(WINDOW_NAME, program=run)
            self.assertTrue(display.wait_until_gone(box))
            display.press("F8", window, program=run)
            display.wait_for_window("Error", program=run)
            self.assertEqual(self.wait_for_mode(display, self.FULL), self.FULL)
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
            self.assertEqual(screen_mode(display.name), self.DESKTOP)

    def test_lost_x_connection(self):
        # xkill closes the program's connection; the server stays. The
        # program ends as Xlib ends it, in a window as in full screen.
        for full in (False, True):
            with self.subTest(full_screen=full), Display(1024, 768) as display, \
                    ExtraMode(display.name), Program(display, "phongdemo") as run:
                if full:
                    window = self.full_screen(display, run)
                else:
                    window = display.wait_for_window(WINDOW_NAME, program=run)
                    display.wait_for_drawing(window, program=run)
                display.run("xkill", "-id", str(window))
                self.assertEqual(run.wait(), 1, run.stderr())
                # Xlib names the lost server in one of two wordings, by how
                # the last read failed (a reset pipe, or any other error).
                self.assertRegex(run.stderr(), r'X connection to %s broken|XIO: +fatal IO error '
                                 r'\d+ \([^)]*\) on X server "%s"'
                                 % (re.escape(display.name), re.escape(display.name)))
                self.assertEqual(screen_mode(display.name), self.DESKTOP)

    def test_keys_and_a_signal_after_leaving_full_screen(self):
        # Escape in full screen; F8 back to the window, then a signal.
        for leave in ("Escape", "F8"):
            with self.subTest(leave=leave), Display(1024, 768) as display, \
                    ExtraMode(display.name), Program(display, "phongdemo") as run:
                window = self.full_screen(display, run)
                display.press(leave, window, program=run)
                if leave == "Escape":
                    self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())
                else:
                    self.assertEqual(self.wait_for_mode(display, self.DESKTOP), self.DESKTOP)
                    display.wait_for_window(WINDOW_NAME, program=run)
                    run.process.send_signal(signal.SIGTERM)
                    self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
                self.assertEqual(screen_mode(display.name), self.DESKTOP)


if __name__ == "__main__":
    harness.main()
