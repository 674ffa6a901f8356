// One program's scene for velmora-bench, in a process of its own: linked
// from the very scene objects and libraries the program links, so both
// scenes' initScene and drawLitScene keep their names, and a scene that ends
// its process (a missing extension) ends only this one. It reaches the scene
// the way the program's loop does (createAppWindow, drawFrame, SwapBuffers)
// and through the frame's two seams, frameClock and litPass. It answers the
// command on standard output, one "@key value" line a fact (scene_protocol.h).
//
//   velmora-bench-<program> FOLDER info | start | bench OPTIONS | check OPTIONS
//
// FOLDER holds the scene's data/ and programs/; velmora-bench names it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <SDL.h>
#include <unistd.h>
#endif

#include "bench/velmora_bench/frame_check.h"
#include "bench/velmora_bench/scene_protocol.h"
#include "framework/gl/gl_api.h"
#include "framework/scene/frame.h"
#include "framework/shell/app_window.h"
#include "framework/shell/hooks.h"
#include "framework/shell/main_loop.h"

#ifndef _WIN32
extern "C" void* glXGetCurrentDisplay();
extern "C" const char* glXQueryExtensionsString(void* display, int screen);
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* glText(GLenum name) {
    const char* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// The window-system extensions that set the swap interval, as the driver
// lists them; empty when it lists none.
std::string swapControlExtensions() {
    std::string windowSystem;
#ifdef _WIN32
    typedef const char*(WINAPI * GetExtensionsString)(HDC);
    auto get = reinterpret_cast<GetExtensionsString>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
    if (get && get(deviceContext)) windowSystem = get(deviceContext);
    if (windowSystem.empty()) {
        auto getExt = reinterpret_cast<const char*(WINAPI*)()>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringEXT")));
        if (getExt && getExt()) windowSystem = getExt();
    }
#else
    if (void* display = glXGetCurrentDisplay()) {
        if (const char* text = glXQueryExtensionsString(display, 0)) windowSystem = text;
    } else {
        return "EGL (SDL_GL_SetSwapInterval)";
    }
#endif
    std::string found;
    for (const char* name : {"WGL_EXT_swap_control", "WGL_EXT_swap_control_tear",
                             "GLX_EXT_swap_control", "GLX_EXT_swap_control_tear",
                             "GLX_MESA_swap_control", "GLX_SGI_swap_control"}) {
        const std::string padded = " " + windowSystem + " ";
        if (padded.find(std::string(" ") + name + " ") != std::string::npos) {
            found += found.empty() ? "" : " ";
            found += name;
        }
    }
    return found;
}

// The interval asked for: -1 leaves the driver's own.
bool setSwapInterval(int interval) {
    if (interval < 0) return true;
#ifdef _WIN32
    typedef BOOL(WINAPI * SwapIntervalProc)(int);
    auto set = reinterpret_cast<SwapIntervalProc>(
        reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    return set && set(interval);
#else
    return SDL_GL_SetSwapInterval(interval) == 0;
#endif
}

int refreshHz() {
#ifdef _WIN32
    HDC screen = GetDC(nullptr);
    const int hz = GetDeviceCaps(screen, VREFRESH);
    ReleaseDC(nullptr, screen);
    return hz > 1 ? hz : 0;
#else
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
    return mode.refresh_rate;
#endif
}

void printRenderer() {
    protocol::put("vendor", glText(GL_VENDOR));
    protocol::put("renderer", glText(GL_RENDERER));
    protocol::put("version", glText(GL_VERSION));
}

// What the main loop does in a pass where it draws: its messages, the
// frame, the swap.
void loopPass() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    drawFrame();
    SwapBuffers(deviceContext);
}

int passesDrawn = 0;
void countedPass() {
    ++passesDrawn;
    drawLitScene();
}

struct Options {
    int width = 640, height = 480;
    bool fullscreenRequest = false;
    int frames = 0;         // 0: run for seconds
    double seconds = 10.0;
    double warmupSeconds = 0.5;
    int lights = 2;
    int swapInterval = -1;  // -1: the driver's own
    std::string references, diffDir, writeReferences;
};

bool openWindow(const Options& options) {
    fullscreen = options.fullscreenRequest;
    const std::string caption = std::string("velmora-bench: ") + VELMORA_BENCH_SCENE;
    return createAppWindow(caption.c_str(), options.width, options.height, 32,
                           options.fullscreenRequest);
}

int runBench(const Options& options) {
    if (!openWindow(options)) {
        std::fprintf(stderr, "no window or rendering context\n");
        return 1;
    }
    printRenderer();
    protocol::put("size", std::to_string(viewWidth) + "x" + std::to_string(viewHeight));
    protocol::put("fullscreen", fullscreen ? "yes" : "no");
    protocol::put("refresh_hz", std::to_string(refreshHz()));
    protocol::put("interval_asked", std::to_string(options.swapInterval));
    protocol::put("interval_set", setSwapInterval(options.swapInterval) ? "yes" : "no");
    secondLightOn = options.lights == 2 ? 1 : 0;
    litPass = countedPass;

    // A timed run first draws for a short while untimed: the driver compiles
    // its state variants in the first frames. A run of N frames draws N.
    int warmup = 0;
    if (options.frames == 0) {
        const Clock::time_point start = Clock::now();
        while (msSince(start) < options.warmupSeconds * 1000.0) {
            loopPass();
            ++warmup;
        }
    }
    protocol::put("warmup_frames", std::to_string(warmup));

    passesDrawn = 0;
    std::vector<double> times;
    times.reserve(options.frames ? size_t(options.frames) : 4096);
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    for (;;) {
        if (options.frames ? int(times.size()) >= options.frames
                           : msSince(start) >= options.seconds * 1000.0)
            break;
        loopPass();
        const Clock::time_point now = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    protocol::put("swaps", std::to_string(times.size()));
    protocol::put("passes", std::to_string(passesDrawn));
    protocol::put("elapsed_ms", protocol::number(msSince(start)));
    protocol::putTimes(times);
    litPass = drawLitScene;
    destroyAppWindow();
    return 0;
}

// A bare context, without the scene, so the answer comes also where the
// scene would not start.
int runInfo() {
    fullscreen = false;
    // The shell's own creation runs initScene; this asks the same pixel
    // format of the same Win32 calls, and stops before the scene.
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "velmora-bench-info";
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "no window class\n");
        return 1;
    }
    HWND window = CreateWindowExA(0, "velmora-bench-info", "velmora-bench", WS_OVERLAPPEDWINDOW,
                                  0, 0, 64, 64, nullptr, nullptr, windowClass.hInstance, nullptr);
    HDC dc = window ? GetDC(window) : nullptr;
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER |
                     PFD_GENERIC_ACCELERATED;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 4;
    format.cDepthBits = 16;
    format.cStencilBits = 4;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = dc ? ChoosePixelFormat(dc, &format) : 0;
    HGLRC context = nullptr;
    if (chosen && SetPixelFormat(dc, chosen, &format)) context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) {
        std::fprintf(stderr, "no OpenGL rendering context\n");
        return 1;
    }
    deviceContext = dc;
    printRenderer();
    protocol::put("extensions", glText(GL_EXTENSIONS));
    GLint depth = 0, stencil = 0, largest = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    protocol::put("depth_bits", std::to_string(depth));
    protocol::put("stencil_bits", std::to_string(stencil));
    protocol::put("max_texture", std::to_string(largest));
    protocol::put("swap_control", swapControlExtensions());
    protocol::put("refresh_hz", std::to_string(refreshHz()));
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    deviceContext = nullptr;
    ReleaseDC(window, dc);
    DestroyWindow(window);
    UnregisterClassA("velmora-bench-info", windowClass.hInstance);
    return 0;
}

// The scene set up as the program sets it up, and one frame drawn.
int runStart() {
    if (!openWindow(Options())) {
        std::fprintf(stderr, "no window or rendering context\n");
        return 1;
    }
    loopPass();
    protocol::put("started", "yes");
    destroyAppWindow();
    return 0;
}

uint32_t checkTick = 0;
DWORD WINAPI checkClock() { return checkTick; }

int runCheck(const Options& options) {
    Options window;  // always the programs' size
    if (!openWindow(window)) {
        std::fprintf(stderr, "no window or rendering context\n");
        return 1;
    }
    printRenderer();
    frameClock = checkClock;
    int failures = 0;
    for (const check::Moment& moment : check::moments) {
        for (int lights = 1; lights <= 2; ++lights) {
            checkTick = moment.tick;
            secondLightOn = lights == 2 ? 1 : 0;
            // The frame as the loop draws it, read back before the swap.
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            drawFrame();
            check::Picture frame;
            frame.width = viewWidth;
            frame.height = viewHeight;
            frame.rgb.resize(size_t(frame.width) * size_t(frame.height) * 3);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadBuffer(GL_BACK);
            glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE,
                         frame.rgb.data());
            SwapBuffers(deviceContext);
            const std::string name = check::frameName(VELMORA_BENCH_SCENE, moment.tick, lights);
            if (!options.writeReferences.empty()) {
                const std::string path = options.writeReferences + "/" + name + ".vmf";
                if (!check::writePicture(path, frame)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                }
                protocol::put("wrote", path);
                continue;
            }
            const check::Verdict verdict =
                check::compareWithReference(options.references, options.diffDir, name, frame);
            protocol::put("frame", verdict.line);
            if (!verdict.passed) ++failures;
        }
    }
    frameClock = GetTickCount;
    destroyAppWindow();
    return failures ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "velmora-bench-%s: started by velmora-bench only\n",
                     VELMORA_BENCH_SCENE);
        return 2;
    }
    // The scene reads ./data and ./programs, as the program does.
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "cannot enter the data folder %s\n", argv[1]);
        return 1;
    }
    const std::string mode = argv[2];
    Options options;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--size") {
            std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height);
        } else if (key == "--fullscreen") {
            options.fullscreenRequest = value == "1";
        } else if (key == "--frames") {
            options.frames = std::atoi(value.c_str());
        } else if (key == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (key == "--warmup") {
            options.warmupSeconds = std::atof(value.c_str());
        } else if (key == "--lights") {
            options.lights = std::atoi(value.c_str());
        } else if (key == "--interval") {
            options.swapInterval = std::atoi(value.c_str());
        } else if (key == "--references") {
            options.references = value;
        } else if (key == "--diff-dir") {
            options.diffDir = value;
        } else if (key == "--write-references") {
            options.writeReferences = value;
        }
    }
    int status = 2;
    if (mode == "info") status = runInfo();
    if (mode == "start") status = runStart();
    if (mode == "bench") status = runBench(options);
    if (mode == "check") status = runCheck(options);
    std::fflush(stdout);
    return status;
}
