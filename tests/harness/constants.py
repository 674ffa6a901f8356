"""What every Python test expects of the programs, and how it presses keys."""

import os
import tempfile

WINDOW_NAME = "vertex/fragment program demo"
PROGRAMS = ("phongdemo", "dot3demo")
# The wParam of the last message taken: Escape's WM_KEYDOWN.
ESCAPE_EXIT_CODE = 0x1B
QUESTION = "Vollbild Modus wird nicht unterst\u00fctzt. Weiter im Fenster ?"
QUESTION_CAPTION = "Velmora: OpenGL"
ERROR_CAPTION = "Velmora: Error"
NO_CONTEXT = "Es konnte kein OpenGL Rendering Context erzeugt werden"
# The frame's clear colour and the light markers' colour, in 8-bit RGB.
CLEAR_COLOUR = (51, 51, 77)
MARKER = (255, 255, 155)
# Each program's key-help picture, under data/.
KEY_PICTURES = {"phongdemo": "keys2.bmp", "dot3demo": "keys1.bmp"}
WINEPREFIX = os.path.join(tempfile.gettempdir(), "velmora-wineprefix")
# How long a key is held: the program's loop sees it down in a pass of its
# own (a press whose release waits in the same pass has no effect by
# design), and it is let go before the auto-repeat delay.
KEY_HOLD = 0.4
# Held through a frame that takes a second (a sanitizer build on a busy
# machine).
SLOW_FRAME_KEY_HOLD = 1.5
