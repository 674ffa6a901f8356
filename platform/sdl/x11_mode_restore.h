// The X display mode put back however the process ends. A mode changed for
// full screen on Windows ends with its process; on X it would outlive the
// program. A small guard process, started from the program's own executable
// when the mode is changed, holds its own X connection and the mode as it
// was, and puts it back when the program's end of their socket closes
// without a word that the mode is back already: after a crash, SIGKILL, a
// stack overflow or a lost connection alike.
#pragma once

namespace sdl_layer {

// Starts the guard of the mode of the given SDL display before a full-screen
// change, and waits until it holds the record. Does nothing off X11 or when
// no guard can see the mode; a second call before modeRestoreDone keeps the
// first record.
void guardModeChange(int displayIndex);
// The mode is back (put back by the layer or by SDL itself): the guard ends
// without touching it.
void modeRestoreDone();

// A CRTC as the guard finds it: whether it shows a mode, and where.
struct CrtcArea {
    bool lit;
    int x;
    int y;
    int width;
    int height;
};
// The index of the lit CRTC that shows the display at the given rectangle,
// or -1. Monitors side by side share a y, stacked ones an x: the whole
// rectangle tells them apart.
int crtcShowing(int x, int y, int width, int height, const CrtcArea* crtcs, int count);

}  // namespace sdl_layer
