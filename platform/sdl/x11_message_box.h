// A message box drawn with Xlib in colours allocated for the screen's own
// visual, so that it reads the same on 16-, 24- and 30-bit screens.
#pragma once

#include <string>

namespace sdl_layer {

struct BoxButton {
    int id;
    std::string label;
};

// Shows the box on the X display in DISPLAY until a button is chosen: Return
// or Space the focused one (the first, at the start), Tab and the arrow keys
// move the focus, Escape the last button, a click any. Returns the chosen
// button's id, 0 when the box was closed without one, and -1 when no box
// could be shown (no X display, no font). With a window given, the box is
// a transient of it, so that a window manager keeps it above that window
// (full screen included).
int showX11MessageBox(const std::string& title, const std::string& text, const BoxButton* buttons,
                      int buttonCount, unsigned long transientFor);

}  // namespace sdl_layer
