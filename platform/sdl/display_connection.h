// The connection to the display server as the user meets it: why none could
// be made, in the words of the library that tried, and what happens when a
// Wayland compositor goes away under the program.
#pragma once

#include <string>

namespace sdl_layer {

// Whether SDL's Wayland driver may be tried. SDL 2.26 crashes in its video
// set-up on a compositor that offers no seat (weston's headless backend),
// and on a WAYLAND_SOCKET that is no socket; such a one is left out, and
// why is kept for displayFailureCause. Looks only once.
bool waylandServes();

// Why no display could be opened, for each of WAYLAND_SOCKET,
// WAYLAND_DISPLAY and DISPLAY that is set: the value and the reason. Empty
// when none is set. sdlError is what SDL said, for a server that answers.
std::string displayFailureCause(const std::string& sdlError);

// On SDL's Wayland driver: ends the program with exit code 1 and a line
// naming the compositor once its connection is lost, as Xlib ends it when
// the X connection is. Called after each poll of SDL's events.
void endIfWaylandConnectionLost();

// Whether the Wayland connection was lost: nothing may use it any more.
bool waylandConnectionLost();

}  // namespace sdl_layer
