"""Drives the real programs from outside: a fresh Xvfb, the executable run
from its runnable folder (natively or under Wine), its window found and
measured with xdotool/xwininfo, keys pressed with xdotool (XTEST, as a
keyboard would), the close box sent as the window manager sends it, and
screenshots taken with ImageMagick. One module a concern; this one gathers
what the tests use."""

import unittest

from .constants import (CLEAR_COLOUR, ERROR_CAPTION, ESCAPE_EXIT_CODE, KEY_PICTURES,  # noqa: F401
                        MARKER, NO_CONTEXT, PROGRAMS, QUESTION, QUESTION_CAPTION, WINDOW_NAME,
                        WINEPREFIX)
from .display import Display  # noqa: F401
from .runs import Program, linux_run_dir, windows_run_dir  # noqa: F401
from .screenshots import frame_problem  # noqa: F401
from .wayland import Weston  # noqa: F401
from .wine import WineSession  # noqa: F401
from .xlib import (ExtraMode, auto_repeat_off, cursor_is_blank, key_events,  # noqa: F401
                   keycode_of, keysym_name_of, press_keycode, screen_millimetres, screen_mode,
                   send_delete_window, set_screen_mode,
                   window_alphas)


def main():
    unittest.main(verbosity=2)
