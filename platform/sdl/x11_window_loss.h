// What the layer needs of X11 itself, kept apart from the Win32 names: X
// errors that must not end the process, windows that another client
// destroyed (xdotool windowclose, xkill -id), and a connection that is lost.
#pragma once

#include <SDL.h>

namespace sdl_layer {

// Xlib's error handler: reports X errors on standard error instead of
// ending the process, as Xlib's default handler does, and has SDL hand over
// raw X events. Does nothing on other video drivers.
void installXErrorHandler();

// Xlib's I/O error handler: notes that the X connection is lost, then ends
// the process as Xlib would. Does nothing on other video drivers.
void installXConnectionLostHandler();
// Whether the X connection was lost: nothing may use it any more.
bool xConnectionLost();

// The X window a DestroyNotify event names, or 0 for any other event.
unsigned long destroyedXWindow(const SDL_Event& event);

// The X window under an SDL window, or 0.
unsigned long xWindowOf(SDL_Window* window);

// Errors on a window that is gone are expected while the layer lets go of
// it; they are not reported. One of the layer's own windows counts as gone
// from the first error saying it does not exist, which can come before its
// DestroyNotify is handled.
void noteOwnXWindow(unsigned long xWindow);
void noteXWindowGone(unsigned long xWindow);

// SDL_DestroyWindow for one of the layer's windows. For one whose X window
// is gone, first waits for the errors that brings while they are still this
// layer's to answer: at exit SDL puts Xlib's default handler back, which
// would end the process. Then the window is forgotten: an error on it later
// comes from a request made on a window the layer let go, and is told.
void destroySdlWindow(SDL_Window* window, bool xWindowGone);

}  // namespace sdl_layer
