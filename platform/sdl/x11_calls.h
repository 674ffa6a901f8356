// Every X function the layer and its GL tests call, found at run time in the
// libraries SDL brings, so that nothing of ours links libX11 or depends on
// it. One line a function; the members of XCalls and the loader are
// generated from it, and the loader checks each line against the library's
// own header.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>

namespace sdl_layer {

// CALL(library, result, name, parameters); the library is an XLibrary.
#define VELMORA_X11_CALLS(CALL)                                                                  \
    CALL(libX11, Display*, XOpenDisplay, (const char*))                                          \
    CALL(libX11, int, XCloseDisplay, (Display*))                                                 \
    CALL(libX11, Bool, XQueryExtension, (Display*, const char*, int*, int*, int*))               \
    CALL(libX11, Window, XDefaultRootWindow, (Display*))                                         \
    CALL(libX11, int, XDefaultScreen, (Display*))                                                \
    CALL(libX11, int, XDisplayWidth, (Display*, int))                                            \
    CALL(libX11, int, XDisplayHeight, (Display*, int))                                           \
    CALL(libX11, int, XDisplayWidthMM, (Display*, int))                                          \
    CALL(libX11, int, XDisplayHeightMM, (Display*, int))                                         \
    CALL(libX11, int, XConnectionNumber, (Display*))                                             \
    CALL(libX11, int, XPending, (Display*))                                                      \
    CALL(libX11, int, XNextEvent, (Display*, XEvent*))                                           \
    CALL(libX11, int, XSync, (Display*, Bool))                                                   \
    CALL(libX11, XErrorHandler, XSetErrorHandler, (XErrorHandler))                               \
    CALL(libX11, XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler))                         \
    CALL(libX11, int, XGetErrorText, (Display*, int, char*, int))                                \
    CALL(libX11, int, XGetErrorDatabaseText,                                                     \
         (Display*, const char*, const char*, const char*, char*, int))                          \
    CALL(libX11, Status, XGetGeometry,                                                           \
         (Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*))  \
    CALL(libX11, Status, XGetWindowAttributes, (Display*, Window, XWindowAttributes*))           \
    CALL(libX11, Window, XCreateSimpleWindow,                                                    \
         (Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long)) \
    CALL(libX11, int, XDestroyWindow, (Display*, Window))                                        \
    CALL(libX11, int, XMapWindow, (Display*, Window))                                            \
    CALL(libX11, int, XMapRaised, (Display*, Window))                                            \
    CALL(libX11, int, XSelectInput, (Display*, Window, long))                                    \
    CALL(libX11, Atom, XInternAtom, (Display*, const char*, Bool))                               \
    CALL(libX11, int, XChangeProperty,                                                           \
         (Display*, Window, Atom, Atom, int, int, const unsigned char*, int))                    \
    CALL(libX11, Status, XSetWMProtocols, (Display*, Window, Atom*, int))                        \
    CALL(libX11, void, XSetWMNormalHints, (Display*, Window, XSizeHints*))                       \
    CALL(libX11, XFontStruct*, XLoadQueryFont, (Display*, const char*))                          \
    CALL(libX11, int, XFreeFont, (Display*, XFontStruct*))                                       \
    CALL(libX11, int, XTextWidth16, (XFontStruct*, const XChar2b*, int))                         \
    CALL(libX11, Status, XAllocColor, (Display*, Colormap, XColor*))                             \
    CALL(libX11, GC, XCreateGC, (Display*, Drawable, unsigned long, XGCValues*))                 \
    CALL(libX11, int, XFreeGC, (Display*, GC))                                                   \
    CALL(libX11, int, XSetForeground, (Display*, GC, unsigned long))                             \
    CALL(libX11, int, XSetFont, (Display*, GC, Font))                                            \
    CALL(libX11, int, XFillRectangle, (Display*, Drawable, GC, int, int, unsigned, unsigned))    \
    CALL(libX11, int, XDrawRectangle, (Display*, Drawable, GC, int, int, unsigned, unsigned))    \
    CALL(libX11, int, XDrawString16, (Display*, Drawable, GC, int, int, const XChar2b*, int))    \
    CALL(libX11, XImage*, XGetImage,                                                             \
         (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int))                 \
    CALL(libX11, KeySym, XLookupKeysym, (XKeyEvent*, int))                                       \
    CALL(libX11, int, XQueryKeymap, (Display*, char*))                                           \
    CALL(libX11, KeySym, XkbKeycodeToKeysym, (Display*, KeyCode, int, int))                      \
    CALL(libX11, char*, XKeysymToString, (KeySym))                                               \
    CALL(libXrandr, XRRScreenResources*, XRRGetScreenResourcesCurrent, (Display*, Window))       \
    CALL(libXrandr, XRRCrtcInfo*, XRRGetCrtcInfo, (Display*, XRRScreenResources*, RRCrtc))       \
    CALL(libXrandr, Status, XRRSetCrtcConfig,                                                    \
         (Display*, XRRScreenResources*, RRCrtc, Time, int, int, RRMode, Rotation, RROutput*,    \
          int))                                                                                  \
    CALL(libXrandr, void, XRRSetScreenSize, (Display*, Window, int, int, int, int))              \
    CALL(libXrandr, void, XRRFreeScreenResources, (XRRScreenResources*))                         \
    CALL(libXrandr, void, XRRFreeCrtcInfo, (XRRCrtcInfo*))                                       \
    CALL(libXrender, XRenderPictFormat*, XRenderFindVisualFormat, (Display*, const Visual*))

// The libraries, each loaded whole or not at all: a file or one of its
// functions missing leaves all its calls unavailable.
enum XLibrary : unsigned {
    libX11 = 1,
    libXrandr = 2,
    libXrender = 4,
};

struct XCalls {
#define VELMORA_X11_MEMBER(library, result, name, parameters) result(*name) parameters;
    VELMORA_X11_CALLS(VELMORA_X11_MEMBER)
#undef VELMORA_X11_MEMBER
};

// The calls, when each of the given libraries (XLibrary values, or-ed) was
// loaded with all of its functions; null otherwise. A library is opened the
// first time it is asked for, and only once.
const XCalls* xCalls(unsigned libraries);

// Whether SDL's video driver is its X11 one.
bool sdlVideoIsX11();

}  // namespace sdl_layer
