"""Pictures of a Display's windows (ImageMagick), the cursor image, and the
check that a picture is a rendered frame."""

import io
import subprocess
import time

from .constants import CLEAR_COLOUR
from .xlib import cursor_is_blank


class Pictures:
    """Screenshots and the cursor of a Display."""

    def screenshot(self, window=None):
        from PIL import Image
        target = "root" if window is None else str(window)
        data = subprocess.run(["import", "-window", target, "png:-"], env=self.env(),
                              capture_output=True, timeout=30, check=True).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    def cursor_hidden(self):
        """True when the pointer's current cursor image is fully transparent."""
        return cursor_is_blank(self.name)

    def wait_for_drawing(self, window, timeout=60, program=None):
        """Waits until the window shows frames that change: the program's loop
        is running, so a key pressed now is seen (on a loaded machine the
        first frames can take seconds)."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            if program is not None and program.exited():
                raise AssertionError("the program ended (exit code %s) before drawing; "
                                     "stderr:\n%s" % (program.returncode(), program.stderr()))
            try:
                shot = self.screenshot(window)
            except subprocess.CalledProcessError:
                shot = None
            if shot is not None and frame_problem(shot) is None:
                if last is not None and shot.tobytes() != last:
                    return
                last = shot.tobytes()
            time.sleep(0.3)
        raise AssertionError("window %s shows no changing frames within %ss" % (window, timeout))


def frame_problem(image):
    """None if the picture looks like a rendered frame, else what is wrong:
    mostly black, or one flat colour other than the clear colour."""
    pixels = list(image.getdata())
    black = sum(1 for p in pixels if p == (0, 0, 0))
    if black > len(pixels) // 2:
        return "%d of %d pixels are black" % (black, len(pixels))
    colours = image.getcolors(maxcolors=4)
    if colours is not None and len(colours) == 1:
        colour = colours[0][1]
        if any(abs(a - b) > 2 for a, b in zip(colour, CLEAR_COLOUR)):
            return "the frame is one flat colour %r" % (colour,)
    return None
