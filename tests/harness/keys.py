"""Keys pressed as a keyboard would (xdotool, XTEST) and the close box sent
as the window manager sends it."""

import time

from .constants import KEY_HOLD
from .xlib import send_delete_window


class KeyInput:
    """Input to a Display's windows."""

    def focus(self, window):
        # No window manager runs here, so set the input focus directly.
        self.run("xdotool", "windowfocus", "--sync", str(window), check=False)
        self.run("xdotool", "windowfocus", str(window), check=False)
        time.sleep(0.2)

    def key_down(self, key):
        self.run("xdotool", "keydown", key)

    def key_up(self, key):
        self.run("xdotool", "keyup", key)

    def press(self, key, window=None, hold=KEY_HOLD, program=None):
        """Presses and releases a key. Given the program, first waits until
        the window shows changing frames: a window just made can take longer
        for its first frames than the key is held."""
        if program is not None:
            self.wait_for_drawing(window, program=program)
        if window is not None:
            self.focus(window)
        self.key_down(key)
        time.sleep(hold)
        self.key_up(key)

    def close_window(self, window):
        """What the window manager does for the close box: a WM_DELETE_WINDOW
        client message to the window."""
        send_delete_window(self.name, window)
