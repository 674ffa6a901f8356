// The guard is a process of its own, so that nothing the program does or
// suffers keeps it from acting: the program's own executable, started again
// with a private argument and its end of a socket pair on descriptor 3. It
// takes that path before main, from this file's own initialiser: whatever
// executable can change the mode links this file, and so holds the guard.
// Its requests are ordinary Xlib ones, which wait for a frozen server.
#include "platform/sdl/x11_mode_restore.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sdl/x11_calls.h"
#include "platform/sdl/x11_window_loss.h"

namespace sdl_layer {

namespace {

// The guard's command line: the flag, the program's process id and the SDL
// display's bounds.
constexpr char guardFlag[] = "--x11-mode-guard";
constexpr int guardArguments = 7;
constexpr int guardSocket = 3;
// The words on the socket: the guard holds the record, it cannot, the mode
// is back.
constexpr char readyWord = 'R';
constexpr char unableWord = 'N';
constexpr char restoredWord = 'D';

// The program's end of the socket while a guard holds the mode.
int guardEnd = -1;

// The CRTC that shows the SDL display, and the screen around it.
struct Record {
    RRCrtc crtc = 0;
    int x = 0;
    int y = 0;
    RRMode mode = 0;
    Rotation rotation = 0;
    std::vector<RROutput> outputs;
    int screenWidth = 0;
    int screenHeight = 0;
    int screenWidthMM = 0;
    int screenHeightMM = 0;
};

bool recordMode(const XCalls& x, Display* display, const SDL_Rect& bounds, Record& record) {
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!x.XQueryExtension(display, "RANDR", &opcode, &firstEvent, &firstError)) {
        return false;
    }
    XRRScreenResources* resources =
        x.XRRGetScreenResourcesCurrent(display, x.XDefaultRootWindow(display));
    if (!resources) {
        return false;
    }
    std::vector<XRRCrtcInfo*> crtcs(static_cast<size_t>(resources->ncrtc));
    std::vector<CrtcArea> areas(crtcs.size());
    for (size_t i = 0; i < crtcs.size(); ++i) {
        crtcs[i] = x.XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        const XRRCrtcInfo* crtc = crtcs[i];
        areas[i] = {crtc && crtc->mode != None && crtc->noutput > 0, crtc ? crtc->x : 0,
                    crtc ? crtc->y : 0, crtc ? static_cast<int>(crtc->width) : 0,
                    crtc ? static_cast<int>(crtc->height) : 0};
    }
    const int shown = crtcShowing(bounds.x, bounds.y, bounds.w, bounds.h, areas.data(),
                                  static_cast<int>(areas.size()));
    if (shown >= 0) {
        const XRRCrtcInfo* crtc = crtcs[static_cast<size_t>(shown)];
        record.crtc = resources->crtcs[shown];
        record.x = crtc->x;
        record.y = crtc->y;
        record.mode = crtc->mode;
        record.rotation = crtc->rotation;
        record.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
    }
    for (XRRCrtcInfo* crtc : crtcs) {
        if (crtc) {
            x.XRRFreeCrtcInfo(crtc);
        }
    }
    x.XRRFreeScreenResources(resources);
    const int screen = x.XDefaultScreen(display);
    record.screenWidth = x.XDisplayWidth(display, screen);
    record.screenHeight = x.XDisplayHeight(display, screen);
    record.screenWidthMM = x.XDisplayWidthMM(display, screen);
    record.screenHeightMM = x.XDisplayHeightMM(display, screen);
    return shown >= 0;
}

// As SDL changes it, when anything differs from the record: the CRTC off
// while the screen takes its old size, then on in its old mode.
void putModeBack(const XCalls& x, Display* display, Record& record) {
    const Window root = x.XDefaultRootWindow(display);
    XRRScreenResources* resources = x.XRRGetScreenResourcesCurrent(display, root);
    if (!resources) {
        return;
    }
    XRRCrtcInfo* now = x.XRRGetCrtcInfo(display, resources, record.crtc);
    // The size Xlib keeps is the one it saw at connection.
    Window rootOfRoot = 0;
    int left = 0;
    int top = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const bool sizeKept =
        x.XGetGeometry(display, root, &rootOfRoot, &left, &top, &width, &height, &border,
                      &depth) &&
        static_cast<int>(width) == record.screenWidth &&
        static_cast<int>(height) == record.screenHeight;
    const bool crtcKept = now && now->mode == record.mode && now->x == record.x &&
                          now->y == record.y && now->rotation == record.rotation;
    if (now) {
        x.XRRFreeCrtcInfo(now);
    }
    if (!sizeKept) {
        x.XRRSetCrtcConfig(display, resources, record.crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                        nullptr, 0);
        x.XRRSetScreenSize(display, root, record.screenWidth, record.screenHeight,
                        record.screenWidthMM, record.screenHeightMM);
    }
    if (!sizeKept || !crtcKept) {
        x.XRRSetCrtcConfig(display, resources, record.crtc, CurrentTime, record.x, record.y,
                        record.mode, record.rotation, record.outputs.data(),
                        static_cast<int>(record.outputs.size()));
    }
    x.XRRFreeScreenResources(resources);
    x.XSync(display, False);
}

void tellProgram(char word) {
    while (send(guardSocket, &word, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// The server is gone, and the mode with it: nothing is left to put back.
int onGuardConnectionLost(Display*) {
    _exit(0);
}

// A request the server refuses (a CRTC gone meanwhile) ends nothing.
int onGuardRequestRefused(Display*, XErrorEvent*) {
    return 0;
}

[[noreturn]] void runGuard(const SDL_Rect& bounds) {
    // Its own session spares it the terminal's signals; these are the rest.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    const XCalls* x = xCalls(libX11 | libXrandr);
    Display* display = x ? x->XOpenDisplay(nullptr) : nullptr;
    Record record;
    if (!display || !recordMode(*x, display, bounds, record)) {
        tellProgram(unableWord);
        _exit(0);
    }
    x->XSetIOErrorHandler(onGuardConnectionLost);
    x->XSetErrorHandler(onGuardRequestRefused);
    tellProgram(readyWord);
    pollfd watched[2] = {{guardSocket, POLLIN, 0}, {x->XConnectionNumber(display), POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (watched[1].revents) {
            // Reads what came; a closed connection ends the guard in there.
            x->XPending(display);
        }
        if (watched[0].revents) {
            char word = 0;
            const ssize_t got = read(guardSocket, &word, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got == 1 && word == restoredWord) {
                _exit(0);
            }
            if (got != 1) {
                break;
            }
        }
    }
    // The program has ended, and said nothing of the mode.
    putModeBack(*x, display, record);
    _exit(0);
}

bool parseNumber(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// The flag alone is not enough: the socket on descriptor 3 must also be the
// one the named program made.
void enterGuardIfStartedAsOne(int argc, char** argv, char**) {
    if (argc != guardArguments || std::strcmp(argv[1], guardFlag) != 0) {
        return;
    }
    long numbers[guardArguments - 2];
    for (int i = 0; i < guardArguments - 2; ++i) {
        if (!parseNumber(argv[i + 2], &numbers[i])) {
            return;
        }
    }
    ucred peer;
    socklen_t size = sizeof peer;
    if (getsockopt(guardSocket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid != numbers[0]) {
        return;
    }
    // A grandchild of the program, which it never has to reap.
    const pid_t guard = fork();
    if (guard != 0) {
        _exit(guard < 0 ? 1 : 0);
    }
    const SDL_Rect bounds = {static_cast<int>(numbers[1]), static_cast<int>(numbers[2]),
                             static_cast<int>(numbers[3]), static_cast<int>(numbers[4])};
    runGuard(bounds);
}

// Before main, so that the program's own start-up never runs in the guard.
__attribute__((section(".init_array"), used)) void (*const guardEntry)(int, char**, char**) =
    enterGuardIfStartedAsOne;

// Without copying the program: no fork handler runs in a copy whose other
// threads held their locks. In a session of its own, which the terminal's
// Ctrl+C and hang-up do not reach.
pid_t spawnGuard(int end, char* const* argv) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    // Not the program's pipes: a reader of its output would wait for the
    // guard too.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, end, guardSocket);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    // Nor its X connection, which the server would keep while the guard
    // lives.
    posix_spawn_file_actions_addclosefrom_np(&actions, guardSocket + 1);
#endif
    pid_t guard = -1;
    const int failed = posix_spawn(&guard, "/proc/self/exe", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : guard;
}

char awaitWord(int end) {
    pollfd ready = {end, POLLIN, 0};
    for (;;) {
        const int seen = poll(&ready, 1, 5000);
        if (seen < 0 && errno == EINTR) {
            continue;
        }
        char word = 0;
        if (seen <= 0 || read(end, &word, 1) != 1) {
            return 0;
        }
        return word;
    }
}

}  // namespace

int crtcShowing(int x, int y, int width, int height, const CrtcArea* crtcs, int count) {
    for (int i = 0; i < count; ++i) {
        if (crtcs[i].lit && crtcs[i].x == x && crtcs[i].y == y && crtcs[i].width == width &&
            crtcs[i].height == height) {
            return i;
        }
    }
    return -1;
}

void guardModeChange(int displayIndex) {
    SDL_Rect bounds;
    if (guardEnd >= 0 || xConnectionLost() || !sdlVideoIsX11() ||
        SDL_GetDisplayBounds(displayIndex, &bounds) != 0) {
        return;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return;
    }
    if (ends[1] <= guardSocket) {
        // Where the spawn's own descriptors go.
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, guardSocket + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    std::string numbers[guardArguments - 2] = {
        std::to_string(getpid()), std::to_string(bounds.x), std::to_string(bounds.y),
        std::to_string(bounds.w), std::to_string(bounds.h)};
    char* argv[guardArguments + 1] = {program_invocation_name, const_cast<char*>(guardFlag)};
    for (int i = 0; i < guardArguments - 2; ++i) {
        argv[i + 2] = &numbers[i][0];
    }
    argv[guardArguments] = nullptr;

    const pid_t child = ends[1] < 0 ? -1 : spawnGuard(ends[1], argv);
    close(ends[1]);
    if (child > 0) {
        // It leaves the guard behind as soon as it runs.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Until the guard holds the record, the change would go unguarded.
    if (child < 0 || awaitWord(ends[0]) != readyWord) {
        send(ends[0], &restoredWord, 1, MSG_NOSIGNAL);
        close(ends[0]);
        return;
    }
    guardEnd = ends[0];
}

void modeRestoreDone() {
    if (guardEnd < 0) {
        return;
    }
    send(guardEnd, &restoredWord, 1, MSG_NOSIGNAL);
    close(guardEnd);
    guardEnd = -1;
}

}  // namespace sdl_layer
