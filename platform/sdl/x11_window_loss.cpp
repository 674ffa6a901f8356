#include "platform/sdl/x11_window_loss.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl/standard_error.h"
#include "platform/sdl/x11_calls.h"

namespace sdl_layer {

namespace {

std::vector<unsigned long> goneWindows;
std::vector<unsigned long> ownWindows;
bool connectionLost = false;
XIOErrorHandler previousIOErrorHandler = nullptr;

// X's codes for a window or drawable that does not exist.
constexpr unsigned char badWindow = 3;
constexpr unsigned char badDrawable = 9;

// X's first request code of the extensions: below it the core protocol's,
// which Xlib names.
constexpr int firstExtensionRequest = 128;

void tellXError(Display* display, const XErrorEvent& error) {
    char what[128] = "";
    char request[128] = "";
    const XCalls* x = xCalls(libX11);
    if (x) {
        x->XGetErrorText(display, error.error_code, what, sizeof what);
    }
    if (x && error.request_code < firstExtensionRequest) {
        char number[16];
        SDL_snprintf(number, sizeof number, "%d", int(error.request_code));
        x->XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
    }
    if (!what[0]) {
        SDL_snprintf(what, sizeof what, "error %d", int(error.error_code));
    }
    if (!request[0]) {
        SDL_snprintf(request, sizeof request, "request %d.%d", int(error.request_code),
                     int(error.minor_code));
    }
    tellStandardError("(the X server refused a request of the program's: %s, in %s, "
                      "on resource 0x%lx; the program goes on)\n",
                      what, request, error.resourceid);
}

bool listed(const std::vector<unsigned long>& list, unsigned long xWindow) {
    for (unsigned long entry : list) {
        if (entry == xWindow) {
            return true;
        }
    }
    return false;
}

void forget(std::vector<unsigned long>& list, unsigned long xWindow) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == xWindow) {
            list.erase(list.begin() + static_cast<long>(i));
            return;
        }
    }
}

bool isGone(unsigned long xWindow) {
    return listed(goneWindows, xWindow);
}

int reportXError(Display* display, XErrorEvent* error) {
    // Requests made between another client's destroying one of our windows
    // and the layer's reading of its DestroyNotify fail on it: the event is
    // ahead of their errors in the stream, but not yet handled. Such an
    // error says the window is gone as surely as the event does.
    const bool noSuchWindow = error->error_code == badWindow || error->error_code == badDrawable;
    if (noSuchWindow && listed(ownWindows, error->resourceid)) {
        noteXWindowGone(error->resourceid);
    }
    // SDL's own requests on what it made from a gone window (leaving full
    // screen, reading its place) fail on ids it kept: the same loss, not
    // news for the user.
    const bool whileLettingGo = noSuchWindow && !goneWindows.empty();
    if (!isGone(error->resourceid) && !whileLettingGo) {
        tellXError(display, *error);
    }
    return 0;
}

int onXConnectionLost(Display* display) {
    connectionLost = true;
    if (previousIOErrorHandler) {
        previousIOErrorHandler(display);
    }
    std::exit(1);
}

// What SDL knows of the X window under window; false on other drivers.
bool x11Info(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void installXErrorHandler() {
    const XCalls* x = sdlVideoIsX11() ? xCalls(libX11) : nullptr;
    if (!x) {
        return;
    }
    x->XSetErrorHandler(reportXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void installXConnectionLostHandler() {
    const XCalls* x = sdlVideoIsX11() ? xCalls(libX11) : nullptr;
    if (x) {
        previousIOErrorHandler = x->XSetIOErrorHandler(onXConnectionLost);
    }
}

bool xConnectionLost() {
    return connectionLost;
}

unsigned long destroyedXWindow(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return 0;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify ? x.xdestroywindow.window : 0;
}

unsigned long xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    return x11Info(window, info) ? info.info.x11.window : 0;
}

void destroySdlWindow(SDL_Window* window, bool xWindowGone) {
    SDL_SysWMinfo info;
    const bool onX11 = x11Info(window, info);
    SDL_DestroyWindow(window);
    if (!onX11) {
        return;
    }
    const XCalls* x = xCalls(libX11);
    if (xWindowGone && x) {
        x->XSync(info.info.x11.display, False);
    }
    forget(ownWindows, info.info.x11.window);
    forget(goneWindows, info.info.x11.window);
}

void noteOwnXWindow(unsigned long xWindow) {
    if (xWindow != 0 && !listed(ownWindows, xWindow)) {
        ownWindows.push_back(xWindow);
    }
}

void noteXWindowGone(unsigned long xWindow) {
    if (!isGone(xWindow)) {
        goneWindows.push_back(xWindow);
    }
}

}  // namespace sdl_layer
