// How the mode is put back from a signal handler. Xlib, XRandR and SDL are
// not async-signal-safe, and the main thread may be where no flag is seen
// (inside a message box's own loop, a buffer swap, an X round trip), or the
// signal may land on one of the driver's threads. So the handler touches
// none of them: a second X connection, opened when the mode is changed,
// waits with the original CRTC and screen recorded, and the handler writes
// the RandR requests on its socket itself and reads their replies, with
// send, poll and read alone. That connection is never used by Xlib again
// while the guard holds it.
#include "platform/sdl/x11_mode_restore.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace sdl_layer {

namespace {

// SDL loads Xlib and XRandR at run time rather than linking them; so does
// the layer.
struct XCalls {
    Display* (*openDisplay)(const char*);
    int (*closeDisplay)(Display*);
    Bool (*queryExtension)(Display*, const char*, int*, int*, int*);
    Window (*defaultRootWindow)(Display*);
    int (*defaultScreen)(Display*);
    int (*displayWidth)(Display*, int);
    int (*displayHeight)(Display*, int);
    int (*displayWidthMM)(Display*, int);
    int (*displayHeightMM)(Display*, int);
    int (*connectionNumber)(Display*);
    unsigned long (*nextRequest)(Display*);
    int (*sync)(Display*, Bool);
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler);
    XRRScreenResources* (*getScreenResourcesCurrent)(Display*, Window);
    XRRCrtcInfo* (*getCrtcInfo)(Display*, XRRScreenResources*, RRCrtc);
    void (*freeScreenResources)(XRRScreenResources*);
    void (*freeCrtcInfo)(XRRCrtcInfo*);
};

const XCalls* xCalls() {
    static XCalls calls = {};
    static const bool loaded = [] {
        void* x11 = SDL_LoadObject("libX11.so.6");
        void* xrandr = SDL_LoadObject("libXrandr.so.2");
        if (!x11 || !xrandr) {
            return false;
        }
        auto load = [](void* library, auto& slot, const char* name) {
            void* address = SDL_LoadFunction(library, name);
            std::memcpy(&slot, &address, sizeof address);
            return address != nullptr;
        };
        return load(x11, calls.openDisplay, "XOpenDisplay") &&
               load(x11, calls.closeDisplay, "XCloseDisplay") &&
               load(x11, calls.queryExtension, "XQueryExtension") &&
               load(x11, calls.defaultRootWindow, "XDefaultRootWindow") &&
               load(x11, calls.defaultScreen, "XDefaultScreen") &&
               load(x11, calls.displayWidth, "XDisplayWidth") &&
               load(x11, calls.displayHeight, "XDisplayHeight") &&
               load(x11, calls.displayWidthMM, "XDisplayWidthMM") &&
               load(x11, calls.displayHeightMM, "XDisplayHeightMM") &&
               load(x11, calls.connectionNumber, "XConnectionNumber") &&
               load(x11, calls.nextRequest, "XNextRequest") &&
               load(x11, calls.sync, "XSync") &&
               load(x11, calls.setIOErrorHandler, "XSetIOErrorHandler") &&
               load(xrandr, calls.getScreenResourcesCurrent, "XRRGetScreenResourcesCurrent") &&
               load(xrandr, calls.getCrtcInfo, "XRRGetCrtcInfo") &&
               load(xrandr, calls.freeScreenResources, "XRRFreeScreenResources") &&
               load(xrandr, calls.freeCrtcInfo, "XRRFreeCrtcInfo");
    }();
    return loaded ? &calls : nullptr;
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

constexpr int maxOutputs = 8;

// What the handler needs to put the CRTC and the screen back as they were.
struct SavedMode {
    int socket;
    std::uint16_t firstSequence;  // of the first request the handler writes
    std::uint8_t randrOpcode;
    std::uint32_t root;
    std::uint32_t crtc;
    std::int16_t x;
    std::int16_t y;
    std::uint32_t mode;
    std::uint16_t rotation;
    int outputCount;
    std::uint32_t outputs[maxOutputs];
    std::uint16_t screenWidth;
    std::uint16_t screenHeight;
    std::uint32_t screenWidthMM;
    std::uint32_t screenHeightMM;
};

SavedMode saved;
Display* guardConnection = nullptr;
// Armed is taken once, by whoever puts the mode back or lets it go. A fatal
// signal on a second thread waits for a restore under way.
enum GuardState { idle, armed, restoring };
std::atomic<int> guardState{idle};
volatile sig_atomic_t connectionLost = 0;

struct sigaction previousActions[NSIG];
bool handlerInstalled[NSIG];
XIOErrorHandler previousIOErrorHandler = nullptr;

// RandR's minor request codes.
constexpr std::uint8_t rrSetScreenSize = 7;
constexpr std::uint8_t rrSetCrtcConfig = 21;
constexpr std::uint8_t rrGetScreenResourcesCurrent = 25;

// Requests go in the client's own byte order, which Xlib announced.
struct Request {
    unsigned char bytes[64 + 4 * maxOutputs];
    size_t size = 0;
    void put(const void* value, size_t count) {
        std::memcpy(bytes + size, value, count);
        size += count;
    }
    void put8(std::uint8_t value) { put(&value, 1); }
    void put16(std::uint16_t value) { put(&value, 2); }
    void put32(std::uint32_t value) { put(&value, 4); }
    void header(std::uint8_t minor, std::uint16_t words) {
        put8(saved.randrOpcode);
        put8(minor);
        put16(words);
    }
};

void putCrtcConfig(Request& request, std::uint32_t configTime, bool on) {
    const int outputs = on ? saved.outputCount : 0;
    request.header(rrSetCrtcConfig, static_cast<std::uint16_t>(7 + outputs));
    request.put32(saved.crtc);
    request.put32(0);  // CurrentTime
    request.put32(configTime);
    request.put16(static_cast<std::uint16_t>(on ? saved.x : 0));
    request.put16(static_cast<std::uint16_t>(on ? saved.y : 0));
    request.put32(on ? saved.mode : 0);
    request.put16(saved.rotation);
    request.put16(0);
    for (int i = 0; i < outputs; ++i) {
        request.put32(saved.outputs[i]);
    }
}

long millisecondsLeft(const timespec& deadline) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

bool sendAll(const Request& request) {
    size_t sent = 0;
    while (sent < request.size) {
        // MSG_NOSIGNAL: a server gone already must not raise SIGPIPE here.
        ssize_t n = send(saved.socket, request.bytes + sent, request.size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(unsigned char* into, size_t count, const timespec& deadline) {
    size_t got = 0;
    while (got < count) {
        const long left = millisecondsLeft(deadline);
        if (left <= 0) {
            return false;
        }
        pollfd ready = {saved.socket, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        ssize_t n = read(saved.socket, into + got, count - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to the reply or error of request number sequence, whose first 32
// bytes are left in response.
bool awaitResponse(std::uint16_t sequence, unsigned char* response, const timespec& deadline) {
    for (;;) {
        if (!readAll(response, 32, deadline)) {
            return false;
        }
        std::uint32_t extraWords = 0;
        const bool hasExtra = response[0] == 1 || (response[0] & 0x7f) == GenericEvent;
        if (hasExtra) {
            std::memcpy(&extraWords, response + 4, 4);
        }
        std::uint16_t seen;
        std::memcpy(&seen, response + 2, 2);
        for (std::uint32_t left = extraWords * 4; left > 0;) {
            unsigned char skipped[256];
            const size_t chunk = left < sizeof skipped ? left : sizeof skipped;
            if (!readAll(skipped, chunk, deadline)) {
                return false;
            }
            left -= static_cast<std::uint32_t>(chunk);
        }
        if (response[0] <= 1 && seen == sequence) {
            return true;
        }
    }
}

void sendRestoreRequests(const timespec& deadline) {
    // The changes must name the server's current configuration time.
    Request resources;
    resources.header(rrGetScreenResourcesCurrent, 2);
    resources.put32(saved.root);
    unsigned char response[32];
    if (!sendAll(resources) || !awaitResponse(saved.firstSequence, response, deadline) ||
        response[0] != 1) {
        return;
    }
    std::uint32_t configTime;
    std::memcpy(&configTime, response + 12, 4);

    // As SDL changes it: the CRTC off, the screen resized, the CRTC on.
    Request restore;
    putCrtcConfig(restore, configTime, false);
    restore.header(rrSetScreenSize, 5);
    restore.put32(saved.root);
    restore.put16(saved.screenWidth);
    restore.put16(saved.screenHeight);
    restore.put32(saved.screenWidthMM);
    restore.put32(saved.screenHeightMM);
    putCrtcConfig(restore, configTime, true);
    if (sendAll(restore)) {
        awaitResponse(static_cast<std::uint16_t>(saved.firstSequence + 3), response, deadline);
    }
}

// Async-signal-safe.
void putModeBack() {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += 2;
    int expected = armed;
    if (guardState.compare_exchange_strong(expected, restoring)) {
        sendRestoreRequests(deadline);
        guardState = idle;
        return;
    }
    while (guardState == restoring && millisecondsLeft(deadline) > 0) {
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void onFatalSignal(int signal) {
    const int savedErrno = errno;
    putModeBack();
    sigaction(signal, &previousActions[signal], nullptr);
    // Blocked while this handler runs: it comes again, with the action it
    // had before, as the handler returns.
    raise(signal);
    errno = savedErrno;
}

bool isFatalByDefault(int signal) {
    switch (signal) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT:
    case SIGBUS: case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE:
    case SIGALRM: case SIGTERM: case SIGSTKFLT: case SIGXCPU: case SIGXFSZ: case SIGVTALRM:
    case SIGPROF: case SIGIO: case SIGPWR: case SIGSYS:
        return true;
    default:
        return signal >= SIGRTMIN && signal <= SIGRTMAX;
    }
}

void installHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onFatalSignal;
    sigfillset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        handlerInstalled[signal] = false;
        if (!isFatalByDefault(signal) || sigaction(signal, nullptr, &previousActions[signal]) != 0) {
            continue;
        }
        // An ignored signal (nohup, a shell's background job) stays ignored.
        if (!(previousActions[signal].sa_flags & SA_SIGINFO) &&
            previousActions[signal].sa_handler == SIG_IGN) {
            continue;
        }
        handlerInstalled[signal] = sigaction(signal, &action, nullptr) == 0;
    }
}

void removeHandlers() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (handlerInstalled[signal]) {
            sigaction(signal, &previousActions[signal], nullptr);
            handlerInstalled[signal] = false;
        }
    }
}

// The CRTC that shows the SDL display at bounds, and the screen around it.
bool recordMode(const XCalls& x, Display* display, const SDL_Rect& bounds) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!x.queryExtension(display, "RANDR", &opcode, &firstEvent, &firstError)) {
        return false;
    }
    const Window root = x.defaultRootWindow(display);
    XRRScreenResources* resources = x.getScreenResourcesCurrent(display, root);
    if (!resources) {
        return false;
    }
    bool found = false;
    for (int i = 0; i < resources->ncrtc && !found; ++i) {
        XRRCrtcInfo* crtc = x.getCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc) {
            continue;
        }
        if (crtc->mode != None && crtc->x == bounds.x && crtc->y == bounds.y &&
            crtc->noutput > 0 && crtc->noutput <= maxOutputs) {
            found = true;
            saved.crtc = static_cast<std::uint32_t>(resources->crtcs[i]);
            saved.x = static_cast<std::int16_t>(crtc->x);
            saved.y = static_cast<std::int16_t>(crtc->y);
            saved.mode = static_cast<std::uint32_t>(crtc->mode);
            saved.rotation = static_cast<std::uint16_t>(crtc->rotation);
            saved.outputCount = crtc->noutput;
            for (int k = 0; k < crtc->noutput; ++k) {
                saved.outputs[k] = static_cast<std::uint32_t>(crtc->outputs[k]);
            }
        }
        x.freeCrtcInfo(crtc);
    }
    x.freeScreenResources(resources);
    if (!found) {
        return false;
    }
    const int screen = x.defaultScreen(display);
    saved.randrOpcode = static_cast<std::uint8_t>(opcode);
    saved.root = static_cast<std::uint32_t>(root);
    saved.screenWidth = static_cast<std::uint16_t>(x.displayWidth(display, screen));
    saved.screenHeight = static_cast<std::uint16_t>(x.displayHeight(display, screen));
    saved.screenWidthMM = static_cast<std::uint32_t>(x.displayWidthMM(display, screen));
    saved.screenHeightMM = static_cast<std::uint32_t>(x.displayHeightMM(display, screen));
    // Nothing of Xlib's left in flight: the handler's requests are numbered
    // from here.
    x.sync(display, False);
    saved.firstSequence = static_cast<std::uint16_t>(x.nextRequest(display));
    saved.socket = x.connectionNumber(display);
    return true;
}

int onXConnectionLost(Display* display) {
    connectionLost = 1;
    putModeBack();
    if (previousIOErrorHandler) {
        previousIOErrorHandler(display);
    }
    std::exit(1);
}

}  // namespace

void guardModeChange(int displayIndex) {
    if (guardState != idle || guardConnection || connectionLost || !onX11()) {
        return;
    }
    const XCalls* x = xCalls();
    SDL_Rect bounds;
    if (!x || SDL_GetDisplayBounds(displayIndex, &bounds) != 0) {
        return;
    }
    Display* display = x->openDisplay(nullptr);
    if (!display) {
        return;
    }
    if (!recordMode(*x, display, bounds)) {
        x->closeDisplay(display);
        return;
    }
    guardConnection = display;
    installHandlers();
    guardState = armed;
}

void modeRestoreDone() {
    int expected = armed;
    if (!guardState.compare_exchange_strong(expected, idle)) {
        return;
    }
    removeHandlers();
    xCalls()->closeDisplay(guardConnection);
    guardConnection = nullptr;
}

void watchXConnection() {
    if (!onX11()) {
        return;
    }
    if (const XCalls* x = xCalls()) {
        previousIOErrorHandler = x->setIOErrorHandler(onXConnectionLost);
    }
}

bool xConnectionLost() {
    return connectionLost != 0;
}

}  // namespace sdl_layer
