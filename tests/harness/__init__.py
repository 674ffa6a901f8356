"""Drives the real programs from outside, for every Python test: a fresh
Xvfb, the executable run from its runnable folder (natively or under Wine)
or as a user starts an installed one, its window found and measured with
xdotool/xwininfo, keys pressed with xdotool (XTEST, as a keyboard would),
the close box sent as the window manager sends it, and screenshots taken
with ImageMagick. One module a concern; this one gathers what the tests
use."""

import sys
import unittest

from .commands import capture, only  # noqa: F401
from .constants import (CLEAR_COLOUR, ERROR_CAPTION, ESCAPE_EXIT_CODE, KEY_HOLD,  # noqa: F401
                        KEY_PICTURES, MARKER, NO_CONTEXT, PROGRAMS, QUESTION, QUESTION_CAPTION,
                        SLOW_FRAME_KEY_HOLD, WINDOW_NAME, WINEPREFIX)
from .display import Display  # noqa: F401
from .runs import Program, linux_run_dir, run_to_escape, windows_run_dir  # noqa: F401
from .screenshots import frame_problem  # noqa: F401
from .wayland import Weston  # noqa: F401
from .wine import WineSession  # noqa: F401
from .xlib import (ExtraMode, auto_repeat_off, cursor_is_blank, key_events,  # noqa: F401
                   keycode_of, keysym_name_of, press_keycode, screen_millimetres, screen_mode,
                   send_delete_window, set_screen_mode,
                   window_alphas)


def main():
    unittest.main(verbosity=2)


class InOrder(unittest.TestLoader):
    """A class's tests in the order they are written: where a check reads
    what one before it set up, the log reads as the run went."""

    def getTestCaseNames(self, case):
        names = super().getTestCaseNames(case)
        return sorted(names, key=lambda name: getattr(case, name).__code__.co_firstlineno)


def run_in_order(*cases):
    """Runs the test classes, each in the order written, with what they print
    between unittest's lines; returns the exit status, 1 if any failed."""
    sys.stdout.reconfigure(line_buffering=True)
    loader = InOrder()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in cases)
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1
