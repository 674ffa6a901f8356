// The X display mode put back when the process ends without SDL's help: by a
// fatal signal or a lost X connection. A mode changed for full screen on
// Windows ends with its process; on X it would outlive the program. SIGKILL
// leaves no moment to act: after it the screen keeps the changed mode until
// someone sets another.
#pragma once

namespace sdl_layer {

// Records the mode of the given SDL display before a full-screen change, and
// until modeRestoreDone puts it back on every catchable fatal signal, then
// ends as the signal would have. Does nothing off X11 or when it cannot see
// the mode; a second call before modeRestoreDone keeps the first record.
void guardModeChange(int displayIndex);
// SDL has put the mode back itself.
void modeRestoreDone();

// Puts the guarded mode back when the program's X connection is lost, then
// ends as Xlib would.
void watchXConnection();
// Whether the X connection was lost: nothing may use it any more.
bool xConnectionLost();

}  // namespace sdl_layer
