"""The shell of the Linux build, driven from outside on Xvfb: the window,
Escape and the close box, no display at all, the full-screen switch with
and without a display mode to switch to, and the mode put back however a
full-screen run ends."""

import concurrent.futures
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
                     WINDOW_NAME, Display, ExtraMode, Program, screen_millimetres,
                     screen_mode, set_screen_mode)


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

    def test_each_display_failure_names_the_value_and_the_reason(self):
        # The one line says which variable held what, and what the library
        # that tried found there.
        work = tempfile.mkdtemp(prefix="velmora-display-failure-")
        try:
            cookie = os.path.join(work, "server-cookie")
            subprocess.run(["xauth", "-f", cookie, "add", ":0", ".",
                            "0123456789abcdef0123456789abcdef"], check=True,
                           capture_output=True)
            runtime = os.path.join(work, "runtime")
            os.mkdir(runtime, 0o700)
            number = 4000 + os.getpid() % 1000
            while os.path.exists("/tmp/.X11-unix/X%d" % number):
                number += 1
            with Display(640, 480) as display, \
                    Display(640, 480, server_args=("-auth", cookie)) as refusing:
                prefix = "(no window can be opened: no display to show windows on: "
                # (what is set, the file-descriptor limit, the line's rest)
                cases = (
                    ({"DISPLAY": ":%d" % number}, None,
                     "DISPLAY=:%d: no X server is listening there (Connection refused))"
                     % number),
                    ({"DISPLAY": "garbage"}, None,
                     "DISPLAY=garbage: not a display name (host:display.screen, such as :0))"),
                    ({"DISPLAY": display.name + ".5"}, None,
                     "DISPLAY=%s.5: the X server there has no screen 5)" % display.name),
                    ({"DISPLAY": refusing.name, "XAUTHORITY": os.path.join(work, "none")},
                     None, "DISPLAY=%s: the X server refused the connection: Authorization "
                     "required, but no authorization protocol specified)" % refusing.name),
                    ({"WAYLAND_DISPLAY": "velmora-dead", "XDG_RUNTIME_DIR": runtime}, None,
                     "WAYLAND_DISPLAY=velmora-dead: no compositor is listening there (No such "
                     "file or directory))"),
                    ({"WAYLAND_SOCKET": "0", "XDG_RUNTIME_DIR": runtime}, None,
                     "WAYLAND_SOCKET=0: file 0 is not a socket)"),
                    ({"DISPLAY": display.name}, 4,
                     "DISPLAY=%s: cannot connect to it (Too many open files))" % display.name))
                for given, files, said in cases:
                    with self.subTest(given=given, files=files):
                        env = dict(os.environ)
                        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                     "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", "XAUTHORITY"):
                            env.pop(name, None)
                        env.update(given)
                        env["VELMORA_MESSAGE_BOXES"] = "stderr"

                        def limit(files=files):
                            if files:
                                resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))

                        result = subprocess.run(
                            [os.path.join(harness.linux_run_dir(), "phongdemo")],
                            cwd=harness.linux_run_dir(), env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60, preexec_fn=limit)
                        self.assertEqual(result.returncode, 1, result.stderr)
                        lines = result.stderr.decode("utf-8", "replace").splitlines()
                        self.assertIn(prefix + said, lines)
        finally:
            shutil.rmtree(work, True)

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

    def test_window_sized_far_past_the_screen_by_another_client(self):
        # X lets any client size any window up to 32767 x 32767; the driver
        # would render every pixel of it (gigabytes, minutes a frame, or a
        # crash). The window is put back within the screen, goes on drawing,
        # and Escape still ends it.
        for width, height in ((16000, 16000), (32767, 32767), (30000, 500)):
            with self.subTest(size=(width, height)), Display(1024, 768) as display, \
                    Program(display, "phongdemo") as run:
                window = display.wait_for_window(WINDOW_NAME, program=run)
                display.wait_for_drawing(window, program=run)
                display.run("xdotool", "windowsize", str(window), str(width), str(height))
                deadline = time.time() + 20
                while True:
                    self.assertFalse(run.exited(), "ended with %s; stderr:\n%s"
                                     % (run.returncode(), run.stderr()))
                    geometry = display.geometry(window)
                    if geometry["width"] <= 1024 and geometry["height"] <= 768:
                        break
                    self.assertLess(time.time(), deadline, "still %(width)dx%(height)d" % geometry)
                    time.sleep(0.1)
                self.assertGreaterEqual((geometry["width"], geometry["height"]),
                                        (min(width, 640), min(height, 480)))
                display.wait_for_drawing(window, program=run)
                display.press("Escape", window, program=run)
                self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())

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


class KeysByTheirMeaning(unittest.TestCase):
    """Escape is the key the layout makes Escape, wherever it lies, as
    Windows gives VK_ESCAPE for it."""

    def test_caps_lock_and_escape_swapped(self):
        with Display(640, 480) as display, Program(display, "phongdemo") as run:
            window = display.wait_for_window(WINDOW_NAME, program=run)
            display.wait_for_drawing(window, program=run)
            labelled_escape = harness.keycode_of(display.name, "Escape")
            labelled_caps = harness.keycode_of(display.name, "Caps_Lock")
            # (The server takes a new layout only while a client is connected.)
            display.run("setxkbmap", "-option", "caps:swapescape")
            self.assertEqual(harness.keysym_name_of(display.name, labelled_escape), "Caps_Lock")
            self.assertEqual(harness.keysym_name_of(display.name, labelled_caps), "Escape")
            display.focus(window)
            harness.press_keycode(display.name, labelled_escape, 0.3)
            time.sleep(1.5)
            self.assertFalse(run.exited(), "the key that now types Caps Lock ended it: %s"
                             % run.stderr())
            harness.press_keycode(display.name, labelled_caps, 0.3)
            self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())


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
                    self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                                     run.stderr())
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


class FileSizeLimit(unittest.TestCase):
    """Under a file size limit the program runs as without one: the driver's
    shader cache, made anew, and the report fail to be written and end
    nothing; an earlier report stays whole."""

    def test_a_file_size_limit_passes_the_report_over(self):
        earlier = b"an earlier report 20"

        def earlier_report(run):
            with open(run.path("extension.txt"), "wb") as f:
                f.write(earlier)

        # (limit in bytes, an earlier report there)
        for limit, prepare in [(0, None), (0, earlier_report), (1024, earlier_report)]:
            cache = tempfile.mkdtemp(prefix="velmora-cache-")
            try:
                with self.subTest(limit=limit, earlier=prepare is not None), \
                        Display(640, 480) as display, \
                        Program(display, "phongdemo", prepare=prepare, file_size_limit=limit,
                                extra_env={"XDG_CACHE_HOME": cache}) as run:
                    self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                                     run.stderr())
                    report = run.path("extension.txt")
                    if prepare is None:
                        self.assertFalse(os.path.lexists(report))
                    else:
                        with open(report, "rb") as f:
                            self.assertEqual(f.read(), earlier)
                    self.assertEqual(leftovers(run), [])
            finally:
                shutil.rmtree(cache, True)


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
                    self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                                     run.stderr())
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
                self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                                 run.stderr())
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


class BoxAboveTheWindow(unittest.TestCase):
    """A box shown while the program's window is up is a transient of that
    window, so that a window manager keeps it above it (full screen too),
    and opens above it where no window manager runs."""

    def test_the_missing_picture_box_in_a_window_and_in_full_screen(self):
        picture = harness.KEY_PICTURES["phongdemo"]
        with Display(640, 480) as display, \
                Program(display, "phongdemo", prepare=data_without(picture)) as run:
            for mode in ("window", "full screen"):
                with self.subTest(mode=mode):
                    box = display.wait_for_window("Error", program=run)
                    window = display.wait_for_window(WINDOW_NAME, program=run)
                    parent = self.transient_for(display, box)
                    stacking = display.all_windows()
                    display.press("Return", box)
                    self.assertTrue(display.wait_until_gone(box))
                    self.assertEqual(parent, window)
                    # (xwininfo lists the top-most first.)
                    self.assertLess(stacking.index(box), stacking.index(window))
                    if mode == "window":
                        display.press("F8", window, program=run)
            self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                             run.stderr())

    @staticmethod
    def transient_for(display, window):
        out = display.run("xprop", "-id", str(window), "WM_TRANSIENT_FOR")
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None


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
            self.assertEqual(harness.run_to_escape(display, run), ESCAPE_EXIT_CODE,
                             run.stderr())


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

    def test_escape_pressed_during_the_switch_reaches_the_new_window(self):
        # Held 0.3 s, pressed while the old window goes and the new one is
        # made: Windows gives the thread's keyboard input to the window that
        # has the focus when the message is taken.
        with open(os.path.join(harness.linux_run_dir(), "phongdemo"), "rb") as f:
            if b"libasan.so" in f.read():
                # There the new window takes longer to make than a person
                # holds the key, so its press and release are taken in one
                # pass of the loop, which never sees it down (as specified).
                self.skipTest("the sanitizer build switches slower than a 0.3 s key press")
        for direction in ("to full screen", "back to the window"):
            for delay in (0.05, 0.1, 0.15, 0.2):
                with self.subTest(direction=direction, delay=delay), \
                        Display(640, 480) as display, Program(display, "phongdemo") as run:
                    window = display.wait_for_window(WINDOW_NAME, program=run)
                    display.wait_for_drawing(window, program=run)
                    if direction == "back to the window":
                        display.press("F8", window, program=run)
                        self.assertTrue(self.wait_for_cursor(display, hidden=True))
                        window = display.wait_for_window(WINDOW_NAME, program=run)
                        display.wait_for_drawing(window, program=run)
                    display.focus(window)
                    f8 = harness.keycode_of(display.name, "F8")
                    escape = harness.keycode_of(display.name, "Escape")
                    harness.key_events(display.name, [(0, f8, True), (0.3, f8, False),
                                                      (delay, escape, True),
                                                      (delay + 0.3, escape, False)])
                    # Ended by Escape, with the wParam of the last message
                    # taken: Escape's key-down, or F8's key-up after it.
                    self.assertIn(run.wait(10), (ESCAPE_EXIT_CODE, 0x77), run.stderr())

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

    def test_question_box_answers_by_tab_and_by_the_mouse(self):
        # Tab moves the focus from Yes to No and back; a click answers with
        # the button clicked, whichever has the focus.
        for way in ("tab", "mouse"):
            with self.subTest(way=way), Display(1024, 768) as display, \
                    Program(display, "phongdemo") as run:
                for answer in ("Yes", "No"):
                    window = display.wait_for_window(WINDOW_NAME, program=run)
                    display.press("F8", window, program=run)
                    box = display.wait_for_window(QUESTION_CAPTION, program=run)
                    time.sleep(0.5)
                    if way == "tab":
                        display.focus(box)
                        for _ in range(2 if answer == "Yes" else 1):
                            display.press("Tab", box)
                        display.press("Return", box)
                    else:
                        yes, no = self.button_centres(display.screenshot(box))
                        x, y = yes if answer == "Yes" else no
                        display.run("xdotool", "mousemove", "--window", str(box), str(x), str(y),
                                    "click", "1")
                    if answer == "Yes":
                        self.assertTrue(display.wait_until_gone(box))
                        time.sleep(1)
                        self.assertFalse(run.exited(), "Yes ended it: %s" % run.stderr())
                self.assertEqual(run.wait(), 0, run.stderr())
                self.assertEqual(run.stderr().count(QUESTION), 2)

    @staticmethod
    def button_centres(shot):
        """The centres of the box's buttons, left to right, found as the runs
        of columns where the button strip shows the buttons' face colour."""
        face = (225, 225, 225)
        columns, rows = [], []
        for x in range(shot.width):
            found = [y for y in range(shot.height - 60, shot.height)
                     if shot.getpixel((x, y)) == face]
            if found:
                columns.append(x)
                rows.extend(found)
        runs = []
        for x in columns:
            if runs and x == runs[-1][1] + 1:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        runs = [r for r in runs if r[1] - r[0] > 20]
        assert len(runs) == 2, "buttons found: %r" % runs
        middle = (min(rows) + max(rows)) // 2
        return [((a + b) // 2, middle) for a, b in runs]

    def test_question_box_reads_on_every_screen_in_the_user_language(self):
        # Which labels each locale setting gives, by the usual precedence.
        german, english = "Ja/Nein", "Yes/No"
        locales = [
            ({"LANG": "de_DE.UTF-8"}, german),
            ({"LANG": "C"}, english),
            ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, english),
            ({"LC_ALL": "C", "LC_MESSAGES": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"}, english),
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
    ends: by its keys, by any signal that ends it (as that signal ends a
    program), a crash, a stack overflow, or by losing its X connection; also
    when the server was frozen as it ended. Back soon, too: a restore that
    waits for what never comes shows as time, not only as a wrong mode."""

    DESKTOP = ((1024, 768), (1024, 768))  # (screen, mode shown)
    FULL = ((640, 480), (640, 480))
    # Signal numbers on Linux; each ends the program, as its default action.
    # SIGPIPE and SIGXFSZ are kept from ending it at its writes.
    SIGNALS = [("SIGHUP", 1), ("SIGINT", 2), ("SIGQUIT", 3), ("SIGILL", 4), ("SIGTRAP", 5),
               ("SIGABRT", 6), ("SIGBUS", 7), ("SIGFPE", 8), ("SIGKILL", 9), ("SIGUSR1", 10),
               ("SIGSEGV", 11), ("SIGUSR2", 12), ("SIGALRM", 14), ("SIGTERM", 15),
               ("SIGSTKFLT", 16), ("SIGXCPU", 24), ("SIGVTALRM", 26), ("SIGPROF", 27),
               ("SIGIO", 29), ("SIGPWR", 30), ("SIGSYS", 31), ("SIGRTMIN", 34),
               ("SIGRTMAX", 64)]
    # The sanitizer build's own handler reports these and ends with 1.
    SANITIZER_CAUGHT = {"SIGBUS", "SIGFPE", "SIGSEGV"}
    # From the ending to the mode back, with room for a loaded machine; a
    # restore stalled for its 2 s time-out does not fit.
    RESTORE_BOUND = 1.5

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
        # On a loaded machine one frame can outlast the press, and a press
        # whose release comes in the same pass does nothing: then once more.
        for _ in range(3):
            display.press("F8", window, program=run)
            if self.wait_for_mode(display, self.FULL, timeout=8) == self.FULL:
                break
            if window not in display.all_windows():
                # Not lost: the switch is under way.
                self.wait_for_mode(display, self.FULL)
                break
        self.assertEqual(screen_mode(display.name), self.FULL, run.stderr())
        return display.wait_for_window(WINDOW_NAME, program=run)

    @staticmethod
    def wait_for_mode(display, mode, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline and screen_mode(display.name) != mode:
            time.sleep(0.1)
        return screen_mode(display.name)

    @staticmethod
    def time_to_desktop(display, since, timeout=10):
        """Seconds from since to the desktop's mode, or None."""
        deadline = since + timeout
        while time.time() < deadline:
            if screen_mode(display.name) == ModeAfterAFullScreenRun.DESKTOP:
                return time.time() - since
            time.sleep(0.02)
        return None

    def assert_back_in_time(self, display, since, run):
        taken = self.time_to_desktop(display, since)
        self.assertIsNotNone(taken, "the mode stays %s; stderr:\n%s"
                             % (screen_mode(display.name), run.stderr()))
        self.assertLess(taken, self.RESTORE_BOUND, run.stderr())

    def expected_signal_exits(self, name, number):
        exits = {-number}
        if os.environ.get("ASAN_OPTIONS") is not None and name in self.SANITIZER_CAUGHT:
            exits.add(1)
        return exits

    def end_by_signal(self, name, number):
        """(exit code, seconds to the mode back or None, the screen's size in
        millimetres before and after, stderr) of one run."""
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo") as run:
            before = screen_millimetres(display.name)
            window = self.full_screen(display, run)
            sent = time.time()
            run.process.send_signal(number)
            code = run.wait()
            taken = self.time_to_desktop(display, sent)
            # Nothing left holds the program's connection.
            errors = run.stderr() + ("" if display.wait_until_gone(window)
                                     else "\n(its window stays)")
            return code, taken, (before, screen_millimetres(display.name)), errors

    def test_each_ending_signal(self):
        # Side by side: each run has a server of its own.
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            ends = list(pool.map(lambda entry: self.end_by_signal(*entry), self.SIGNALS))
        for (name, number), (code, taken, millimetres, errors) in zip(self.SIGNALS, ends):
            with self.subTest(signal=name):
                self.assertIn(code, self.expected_signal_exits(name, number), errors)
                self.assertIsNotNone(taken, "the mode stays full screen; stderr:\n" + errors)
                self.assertLess(taken, self.RESTORE_BOUND, errors)
                self.assertEqual(millimetres[1], millimetres[0])
                self.assertNotIn("(its window stays)", errors)

    def test_ctrl_c_at_the_terminal(self):
        # The terminal signals the whole job, not the program alone.
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo", own_group=True) as run:
            self.full_screen(display, run)
            sent = time.time()
            os.killpg(run.process.pid, signal.SIGINT)
            self.assertEqual(run.wait(), -signal.SIGINT, run.stderr())
            self.assert_back_in_time(display, sent, run)

    def test_the_server_going_away_in_full_screen_leaves_nothing_running(self):
        # Also while the program is stopped (Ctrl+Z) and cannot notice.
        for stopped in (False, True):
            with self.subTest(program_stopped=stopped), Display(1024, 768) as display, \
                    ExtraMode(display.name) as mode, Program(display, "phongdemo") as run:
                self.full_screen(display, run)
                if stopped:
                    run.process.send_signal(signal.SIGSTOP)
                mode.abandon()
                display.process.kill()
                display.process.wait()
                if not stopped:
                    self.assertEqual(run.wait(), 1, run.stderr())
                self.assertEqual(wait_until_none_run(display, run.executable(), besides=run),
                                 [])

    def test_a_hang_up_ignored_as_under_nohup_stays_ignored(self):
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo", ignored_signals=(signal.SIGHUP,)) as run:
            self.full_screen(display, run)
            run.process.send_signal(signal.SIGHUP)
            time.sleep(1)
            self.assertFalse(run.exited(), run.stderr())
            self.assertEqual(screen_mode(display.name), self.FULL)
            sent = time.time()
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
            self.assert_back_in_time(display, sent, run)

    def test_a_stack_overflow(self):
        # On the main thread inside a buffer swap, and on a thread of its
        # own: either leaves no stack for a handler to run on.
        library = build_stack_overflow_library()
        self.addCleanup(shutil.rmtree, os.path.dirname(library), True)
        env = {"LD_PRELOAD": library, "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") +
               ":verify_asan_link_order=0"}
        for where in ("main", "thread"):
            with self.subTest(thread=where), Display(1024, 768) as display, \
                    ExtraMode(display.name), \
                    Program(display, "phongdemo", extra_env=env) as run:
                self.full_screen(display, run)
                started = time.time()
                with open(run.path("overflow-" + where), "w"):
                    pass
                code = run.wait()
                self.assertIn(code, self.expected_signal_exits("SIGSEGV", signal.SIGSEGV),
                              run.stderr())
                self.assert_back_in_time(display, started, run)

    def test_a_signal_while_the_server_is_frozen(self):
        # The server stopped, the program told to end; the mode comes back
        # once the server goes on.
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo") as run:
            self.full_screen(display, run)
            display.process.send_signal(signal.SIGSTOP)
            try:
                run.process.send_signal(signal.SIGTERM)
                self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
                time.sleep(0.5)
            finally:
                display.process.send_signal(signal.SIGCONT)
            self.assert_back_in_time(display, time.time(), run)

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
            sent = time.time()
            run.process.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
            self.assert_back_in_time(display, sent, run)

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
                killed = time.time()
                display.run("xkill", "-id", str(window))
                self.assertEqual(run.wait(), 1, run.stderr())
                # Xlib names the lost server in one of two wordings, by how
                # the last read failed (a reset pipe, or any other error).
                self.assertRegex(run.stderr(), r'X connection to %s broken|XIO: +fatal IO error '
                                 r'\d+ \([^)]*\) on X server "%s"'
                                 % (re.escape(display.name), re.escape(display.name)))
                self.assert_back_in_time(display, killed, run)

    def test_full_screen_window_destroyed_by_another_client(self):
        # SDL's requests while it leaves full screen on the gone window fail;
        # that is the same loss, told by nothing but the program's end.
        for program in harness.PROGRAMS:
            with self.subTest(program=program), Display(1024, 768) as display, \
                    ExtraMode(display.name), Program(display, program) as run:
                window = self.full_screen(display, run)
                display.wait_for_drawing(window, program=run)
                display.run("xdotool", "windowclose", str(window))
                self.assertEqual(run.wait(), 0, run.stderr())
                self.assertEqual(run.stderr(), "")
                self.assertEqual(screen_mode(display.name), self.DESKTOP)

    def test_keys_and_a_signal_after_leaving_full_screen(self):
        # Escape in full screen; F8 back to the window, then a signal.
        for leave in ("Escape", "F8"):
            with self.subTest(leave=leave), Display(1024, 768) as display, \
                    ExtraMode(display.name), Program(display, "phongdemo") as run:
                window = self.full_screen(display, run)
                display.press(leave, window, program=run)
                released = time.time()
                if leave == "Escape":
                    self.assertEqual(run.wait(), ESCAPE_EXIT_CODE, run.stderr())
                    self.assert_back_in_time(display, released, run)
                else:
                    self.assert_back_in_time(display, released, run)
                    display.wait_for_window(WINDOW_NAME, program=run)
                    run.process.send_signal(signal.SIGTERM)
                    self.assertEqual(run.wait(), -signal.SIGTERM, run.stderr())
                    time.sleep(0.5)
                self.assertEqual(screen_mode(display.name), self.DESKTOP)

    def test_a_mode_the_user_sets_after_the_program_put_its_own_back_stays(self):
        # F8 there and back; then the user picks 640 x 480 by hand, and the
        # program is killed: nothing may take the user's choice away.
        with Display(1024, 768) as display, ExtraMode(display.name), \
                Program(display, "phongdemo") as run:
            window = self.full_screen(display, run)
            display.press("F8", window, program=run)
            self.assertEqual(self.wait_for_mode(display, self.DESKTOP), self.DESKTOP)
            display.wait_for_window(WINDOW_NAME, program=run)
            self.assertEqual(wait_until_none_run(display, run.executable(), besides=run), [])
            set_screen_mode(display.name, 640, 480)
            self.assertEqual(screen_mode(display.name), self.FULL)
            run.process.send_signal(signal.SIGKILL)
            self.assertEqual(run.wait(), -signal.SIGKILL, run.stderr())
            self.assertIsNone(self.time_to_desktop(display, time.time(), timeout=2))
            self.assertEqual(screen_mode(display.name), self.FULL)


def running_on(display, executable):
    """The processes of the executable file that run on the display."""
    target = os.path.realpath(executable)
    wanted = ("DISPLAY=%s" % display.name).encode()
    found = []
    for entry in os.listdir("/proc"):
        try:
            if not entry.isdigit() or os.path.realpath("/proc/%s/exe" % entry) != target:
                continue
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def wait_until_none_run(display, executable, besides=None, timeout=5):
    """The processes of the executable on the display, but the run besides,
    still there after timeout seconds."""
    deadline = time.time() + timeout
    while True:
        left = [pid for pid in running_on(display, executable)
                if besides is None or pid != besides.process.pid]
        if not left or time.time() > deadline:
            return left
        time.sleep(0.1)


STACK_OVERFLOW_SOURCE = r"""
/* Overflows the stack once a file appears in the working folder: named
   overflow-main, inside the next buffer swap; overflow-thread, on a thread
   of its own. Later programs it starts load it no more. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

static int deeper(int depth) {
    volatile char frame[4096];
    frame[0] = (char)depth;
    return deeper(depth + 1) + frame[0];
}

void SDL_GL_SwapWindow(void *window) {
    static void (*next)(void *);
    if (!next) {
        next = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    }
    if (access("overflow-main", F_OK) == 0) {
        deeper(0);
    }
    next(window);
}

static void *wait_then_overflow(void *unused) {
    while (access("overflow-thread", F_OK) != 0) {
        usleep(10000);
    }
    deeper((int)(long)unused);
    return NULL;
}

__attribute__((constructor)) static void start(void) {
    pthread_t thread;
    unsetenv("LD_PRELOAD");
    if (pthread_create(&thread, NULL, wait_then_overflow, NULL) == 0) {
        pthread_detach(thread);
    }
}
"""


def build_stack_overflow_library():
    folder = tempfile.mkdtemp(prefix="velmora-overflow-")
    source = os.path.join(folder, "overflow.c")
    library = os.path.join(folder, "overflow.so")
    with open(source, "w") as out:
        out.write(STACK_OVERFLOW_SOURCE)
    subprocess.run(["cc", "-O0", "-shared", "-fPIC", "-o", library, source, "-ldl",
                    "-lpthread"], check=True)
    return library


if __name__ == "__main__":
    harness.main()
