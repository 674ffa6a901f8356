/*
 * Finds out why no Wayland compositor or X server can be used, and ends the program when a Wayland
 * connection breaks. Both client libraries are loaded at run time and called through tables of
 * pointers, with standard error held during the connection attempt so that their own messages can
 * become the reason. waylandServes probes once and leaves its verdict and reason in shared
 * variables, which displayFailureCause reads later; the X server is tried only when that report is
 * built. Once SDL has a Wayland window, endIfWaylandConnectionLost borrows its display and asks it
 * for errors.
 */
#include "platform/sdl/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sdl/loaded_function.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/standard_error.h"

namespace sdl_layer {

namespace {

// What libxcb and libwayland-client write on standard error while they give
// up (a server's refusal, a missing runtime folder) is the reason itself:
// it is held while they try, and becomes part of the layer's one line.
class HeldStandardError {
public:
    // Keeps a copy of the real standard error, then points descriptor 2 at a file in memory. This
    // redirects the whole process, other threads included, until release. On failure standard
    // error stays where it was, saved is -1 again and the errno is kept.
    HeldStandardError() {
        std::fflush(stderr);
        // The copy is numbered 3 or higher, so it cannot take the place of a closed standard
        // stream.
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved < 0) {
            failure = errno;
            return;
        }
        // A file takes what is written without a reader, where a full pipe would block the
        // library.
        held = memfd_create("velmora-held-stderr", MFD_CLOEXEC);
        if (held < 0 || dup2(held, STDERR_FILENO) < 0) {
            failure = errno;
            if (held >= 0) {
                close(held);
                held = -1;
            }
            close(saved);
            saved = -1;
        }
    }

    // A copy would restore and close the same descriptors a second time.
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

    ~HeldStandardError() { release(); }

    // Why nothing could be held (errno), or 0.
    int failed() const { return failure; }

    // Standard error back where it was, and what was written meanwhile, on
    // one line.
    std::string release() {
        std::string text;
        // Nothing was held, or it was released already: the destructor comes through here after an
        // explicit release.
        if (saved < 0) {
            return text;
        }
        // Flushed before the switch back, so that text still buffered goes to the held file and
        // not to the real standard error.
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
        char buffer[512];
        ssize_t got;
        // pread is given its own offset, because the writes have left the file position at the
        // end. The limit is tested before each read, so the text stops growing once it has 2048
        // bytes or slightly more.
        while (text.size() < 2048 && (got = pread(held, buffer, sizeof buffer, text.size())) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
        close(held);
        held = -1;
        for (char& c : text) {
            if (c == '\n' || c == '\r' || c == '\t') {
                c = ' ';
            }
        }
        // Line ends are spaces by now: "refused\r\n" comes out as "refused", and blank lines alone
        // become an empty string, which callers take as nothing said.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }

private:
    // 0 or more only while standard error is redirected; release goes by it.
    int saved = -1;
    int held = -1;
    int failure = 0;
};

// An empty variable counts as unset.
const char* setVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// Copied into a string, since strerror may reuse its buffer on the next call.
std::string reasonFor(int error) {
    return std::strerror(error);
}

// X: libxcb, under the Xlib SDL uses, names what went wrong, where Xlib
// says nothing.
struct XcbCalls {
    void* (*connect)(const char*, int*);
    int (*hasError)(void*);
    void (*disconnect)(void*);
};

// libxcb's codes for a connection that could not be made.
constexpr int xcbSocketError = 1;
constexpr int xcbOutOfMemory = 3;
constexpr int xcbBadDisplayName = 5;
constexpr int xcbNoSuchScreen = 6;

// Loads the library on the first call and remembers the outcome, so a failure is not retried. The
// result is null unless all three functions were found, so callers need not test single pointers.
const XcbCalls* xcbCalls() {
    static XcbCalls calls;
    static bool loaded = false;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* xcb = SDL_LoadObject("libxcb.so.1");
        loaded = xcb && loadFunction(xcb, calls.connect, "xcb_connect") &&
                 loadFunction(xcb, calls.hasError, "xcb_connection_has_error") &&
                 loadFunction(xcb, calls.disconnect, "xcb_disconnect");
    }
    return loaded ? &calls : nullptr;
}

// Makes a connection of its own and drops it at once, only to learn what libxcb says about this
// display.
std::string xServerReason(const char* display, const std::string& sdlError) {
    const XcbCalls* xcb = xcbCalls();
    if (!xcb) {
        return "no X server could be reached (libxcb.so.1 is missing)";
    }
    HeldStandardError held;
    if (held.failed()) {
        return "cannot connect to it (" + reasonFor(held.failed()) + ")";
    }
    int screen = 0;
    errno = 0;
    void* connection = xcb->connect(display, &screen);
    // Saved before later calls can change errno. The error code, too, must be read before the
    // disconnect frees the connection.
    const int connectError = errno;
    const int code = xcb->hasError(connection);
    xcb->disconnect(connection);
    const std::string said = held.release();
    switch (code) {
    case 0:
        return "the X server answers, but SDL could not use it: " + sdlError;
    // A refusal by the server and a socket that cannot be reached share this code; the held text
    // and errno tell them apart.
    case xcbSocketError:
        if (!said.empty()) {
            return "the X server refused the connection: " + said;
        }
        if (connectError == ENOENT || connectError == ECONNREFUSED) {
            return "no X server is listening there (" + reasonFor(connectError) + ")";
        }
        // With errno still 0, EIO is named instead, so that the line does not give "Success" as
        // the reason.
        return "cannot connect to it (" + reasonFor(connectError ? connectError : EIO) + ")";
    case xcbOutOfMemory:
        return "cannot connect to it (" + reasonFor(ENOMEM) + ")";
    case xcbBadDisplayName:
        return "not a display name (host:display.screen, such as :0)";
    case xcbNoSuchScreen:
        return "the X server there has no screen " + std::to_string(screen);
    default:
        return "the X connection failed (libxcb error " + std::to_string(code) + ")";
    }
}

// Wayland: libwayland-client, which SDL brings, is asked directly for the
// one thing SDL 2.26 takes for granted.
struct WaylandCalls {
    void* (*connect)(const char*);
    void (*disconnect)(void*);
    int (*roundtrip)(void*);
    int (*getError)(void*);
    void* (*marshalConstructor)(void*, std::uint32_t, const void*, ...);
    int (*addListener)(void*, void (**)(void), void*);
    void (*destroyProxy)(void*);
    // The address of a data object in the library, not of a function.
    const void* registryInterface;
};

// wl_display's request that hands out the registry of globals.
constexpr std::uint32_t getRegistryRequest = 1;

// libwayland calls these by event number, so the fields must keep the order of wl_registry's
// events.
struct RegistryListener {
    void (*global)(void*, void*, std::uint32_t, const char*, std::uint32_t);
    void (*globalRemove)(void*, void*, std::uint32_t);
};

struct Globals {
    bool compositor = false;
    bool seat = false;
};

// Runs inside the roundtrip, once for each global announced; data is the Globals object of
// compositorServes.
void noteGlobal(void* data, void*, std::uint32_t, const char* interface, std::uint32_t) {
    Globals* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_compositor") == 0) {
        globals->compositor = true;
    } else if (std::strcmp(interface, "wl_seat") == 0) {
        globals->seat = true;
    }
}

void ignoreGlobalRemoved(void*, void*, std::uint32_t) {}

const WaylandCalls* waylandCalls() {
    static WaylandCalls calls;
    static bool loaded = false;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* client = SDL_LoadObject("libwayland-client.so.0");
        loaded = client && loadFunction(client, calls.connect, "wl_display_connect") &&
                 loadFunction(client, calls.disconnect, "wl_display_disconnect") &&
                 loadFunction(client, calls.roundtrip, "wl_display_roundtrip") &&
                 loadFunction(client, calls.getError, "wl_display_get_error") &&
                 loadFunction(client, calls.marshalConstructor, "wl_proxy_marshal_constructor") &&
                 loadFunction(client, calls.addListener, "wl_proxy_add_listener") &&
                 loadFunction(client, calls.destroyProxy, "wl_proxy_destroy") &&
                 loadFunction(client, calls.registryInterface, "wl_registry_interface");
    }
    return loaded ? &calls : nullptr;
}

// The verdict of waylandServes, kept for later calls. The reason stays empty unless a check has
// failed.
bool waylandLooked = false;
bool waylandOk = true;
std::string waylandReason;
// Named before libwayland takes WAYLAND_SOCKET out of the environment.
std::string waylandSeenAs;

// "WAYLAND_DISPLAY=wayland-1", as the user would set it.
std::string waylandName() {
    if (const char* socket = std::getenv("WAYLAND_SOCKET")) {
        return std::string("WAYLAND_SOCKET=") + socket;
    }
    const char* display = setVariable("WAYLAND_DISPLAY");
    return std::string("WAYLAND_DISPLAY=") + (display ? display : "wayland-0");
}

// A socket handed over by number cannot be tried and handed on: it is
// taken when it is one.
bool handedSocketServes(const char* value) {
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(value, &end, 10);
    // The whole value must be a number from 0 to 1048576 (1 << 20): "7" passes, "7x" stops at the
    // x, and an empty value has no digits.
    if (errno != 0 || end == value || *end != '\0' || fd < 0 || fd > 1 << 20) {
        waylandReason = "not the number of an open socket";
        return false;
    }
    struct stat status;
    if (fstat(static_cast<int>(fd), &status) != 0) {
        waylandReason = "no file is open as " + std::to_string(fd) + " (" + reasonFor(errno) + ")";
        return false;
    }
    if (!S_ISSOCK(status.st_mode)) {
        waylandReason = "file " + std::to_string(fd) + " is not a socket";
        return false;
    }
    return true;
}

// Connects, collects the globals in one roundtrip and disconnects again. Whenever it returns
// false, waylandReason says why.
bool compositorServes() {
    const WaylandCalls* wl = waylandCalls();
    if (!wl) {
        return true;  // SDL finds no Wayland either, and says so itself
    }
    HeldStandardError held;
    if (held.failed()) {
        waylandReason = "cannot connect to it (" + reasonFor(held.failed()) + ")";
        return false;
    }
    errno = 0;
    void* display = wl->connect(nullptr);
    const int connectError = errno;
    const std::string said = held.release();
    if (!display) {
        waylandReason = !said.empty() ? said
                        : connectError == ENOENT || connectError == ECONNREFUSED
                            ? "no compositor is listening there (" + reasonFor(connectError) + ")"
                            : "cannot connect to it (" + reasonFor(connectError ? connectError : EIO) + ")";
        return false;
    }
    Globals globals;
    // libwayland keeps the pointers to the listener and to globals, so both must last until the
    // registry is destroyed below.
    static const RegistryListener listener = {noteGlobal, ignoreGlobalRemoved};
    // The last null holds the place of the new object's id, which libwayland assigns itself.
    void* registry = wl->marshalConstructor(display, getRegistryRequest, wl->registryInterface,
                                            nullptr);
    bool answered = false;
    if (registry) {
        // The listener has to be in place before the roundtrip, or the announced globals would be
        // dropped unseen.
        wl->addListener(registry, reinterpret_cast<void (**)(void)>(
                                      const_cast<RegistryListener*>(&listener)), &globals);
        answered = wl->roundtrip(display) >= 0;
    }
    // Asked before the disconnect, which frees the display; the registry has to go before it as
    // well.
    const int error = wl->getError(display);
    if (registry) {
        wl->destroyProxy(registry);
    }
    wl->disconnect(display);
    if (!answered) {
        waylandReason = "the compositor did not answer (" + reasonFor(error ? error : EPROTO) + ")";
        return false;
    }
    if (!globals.compositor) {
        waylandReason = "the compositor offers no surfaces to draw on (no wl_compositor)";
        return false;
    }
    if (!globals.seat) {
        waylandReason = "the compositor offers no seat (no keyboard to read keys from)";
        return false;
    }
    return true;
}

// Borrowed from SDL and not closed here; null until a Wayland window has been found.
void* waylandDisplay = nullptr;
volatile bool waylandLost = false;

}  // namespace

bool waylandServes() {
    if (!waylandLooked) {
        waylandLooked = true;
        waylandSeenAs = waylandName();
        const char* socket = std::getenv("WAYLAND_SOCKET");
        waylandOk = socket ? handedSocketServes(socket) : compositorServes();
    }
    return waylandOk;
}

std::string displayFailureCause(const std::string& sdlError) {
    std::string cause;
    if (std::getenv("WAYLAND_SOCKET") || setVariable("WAYLAND_DISPLAY")) {
        std::string reason = waylandReason;
        if (reason.empty()) {
            const char* display = setVariable("WAYLAND_DISPLAY");
            // Without a handed socket or an absolute path, the socket is looked for in
            // XDG_RUNTIME_DIR: with WAYLAND_DISPLAY=wayland-1 and no such folder set, the folder
            // is the reason.
            reason = (!display || display[0] != '/') && !setVariable("XDG_RUNTIME_DIR") &&
                             !std::getenv("WAYLAND_SOCKET")
                         ? "XDG_RUNTIME_DIR, the folder its socket is in, is not set"
                         : "the compositor answers, but SDL could not use it: " + sdlError;
        }
        cause = waylandName() + ": " + reason;
    }
    if (const char* display = setVariable("DISPLAY")) {
        // With both kinds set the parts are joined, as in "WAYLAND_DISPLAY=wayland-1: ...;
        // DISPLAY=:0: ...".
        cause += cause.empty() ? "" : "; ";
        cause += std::string("DISPLAY=") + display + ": " + xServerReason(display, sdlError);
    }
    return cause;
}

void endIfWaylandConnectionLost() {
    // Until a window yields the display, each call looks again; afterwards only the error check is
    // left.
    if (!waylandDisplay) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "wayland") != 0 || !waylandCalls()) {
            return;
        }
        for (HWND window : liveWindowList()) {
            SDL_SysWMinfo info;
            // SDL fills the structure only if the version is set beforehand.
            SDL_VERSION(&info.version);
            if (window->sdlWindow && SDL_GetWindowWMInfo(window->sdlWindow, &info) &&
                info.subsystem == SDL_SYSWM_WAYLAND) {
                waylandDisplay = info.info.wl.display;
                break;
            }
        }
        if (!waylandDisplay) {
            return;
        }
    }
    // The table cannot be null here, since waylandDisplay is set only after waylandCalls has
    // succeeded.
    const int error = waylandCalls()->getError(waylandDisplay);
    if (error == 0) {
        return;
    }
    // Set before the exit, whose handlers ask waylandConnectionLost and then leave out SDL_Quit,
    // which would wait on the dead connection.
    waylandLost = true;
    tellStandardError("(the connection to the Wayland compositor at %s is lost: %s)\n",
                      waylandSeenAs.empty() ? waylandName().c_str() : waylandSeenAs.c_str(),
                      std::strerror(error));
    std::exit(1);
}

bool waylandConnectionLost() {
    return waylandLost;
}

}  // namespace sdl_layer
