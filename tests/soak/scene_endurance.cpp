// Endurance runs of one program's real scene through the real shell, on the
// X display in DISPLAY:
//
//   scene_endurance frames MAX_FRAMES MAX_SECONDS
//       the main loop's work (messages, drawFrame, SwapBuffers) with the real
//       clock, and glGetError after every frame, which the program itself
//       never asks; resident memory sampled every five seconds.
//   scene_endurance switches COUNT
//       COUNT full-screen switches as F8 makes them (destroyAppWindow, flip,
//       createAppWindow), each new context drawing one frame at the same
//       injected clock value, compared pixel for pixel with the first one.
//
// Exit status 0 when no OpenGL error was seen, every window came back and
// every frame matched; 1 otherwise; 2 when the first window cannot be made.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/gl/gl_api.h"
#include "framework/scene/frame.h"
#include "framework/shell/app_window.h"
#include "framework/shell/main_loop.h"
#include "platform/win32.h"
#include "support/keep_gl_driver.h"

namespace {

const uint32_t switchClock = 987654;  // any fixed instant; the picture depends on it only

DWORD WINAPI fixedClock() {
    return switchClock;
}

long residentKb() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

// Bytes handed out by malloc and not yet freed, by anyone in the process:
// unlike resident memory, untouched by fragmentation and returned pages.
long heapInUseKb() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Whatever messages wait, handled as the main loop does before it draws.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Drains the error flags; a driver may hold several at once.
struct ErrorTally {
    std::map<GLenum, long> counts;
    long total = 0;
    long firstAt = -1;

    void take(long when) {
        for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
            if (firstAt < 0) firstAt = when;
            ++counts[error];
            ++total;
            if (total > 1000000) break;  // a lost context answers forever
        }
    }
    void print(const char* what) const {
        std::printf("%s: OpenGL errors %ld", what, total);
        if (total) std::printf(" (first after %ld)", firstAt);
        for (const auto& entry : counts) std::printf(", 0x%04X x %ld", entry.first, entry.second);
        std::printf("\n");
    }
};

std::vector<unsigned char> readBackBuffer() {
    std::vector<unsigned char> rgb(size_t(viewWidth) * size_t(viewHeight) * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewWidth, viewHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

double slopeKbPerMinute(const std::vector<std::pair<double, long>>& samples) {
    if (samples.size() < 2) return 0.0;
    double meanT = 0, meanM = 0;
    for (const auto& s : samples) {
        meanT += s.first;
        meanM += double(s.second);
    }
    meanT /= double(samples.size());
    meanM /= double(samples.size());
    double var = 0, cov = 0;
    for (const auto& s : samples) {
        var += (s.first - meanT) * (s.first - meanT);
        cov += (s.first - meanT) * (double(s.second) - meanM);
    }
    return var > 0 ? cov / var * 60.0 : 0.0;
}

int runFrames(long maxFrames, double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    ErrorTally errors;
    std::vector<std::pair<double, long>> samples;
    const auto start = Clock::now();
    double nextSample = 0;
    long frames = 0;
    errors.take(0);
    while (frames < maxFrames) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (now >= maxSeconds) break;
        if (now >= nextSample) {
            samples.emplace_back(now, residentKb());
            std::printf("t=%.0fs frames=%ld VmRSS=%ld kB heap=%ld kB errors=%ld\n", now, frames,
                        samples.back().second, heapInUseKb(), errors.total);
            std::fflush(stdout);
            nextSample += 5.0;
        }
        pumpMessages();
        if (windowActive) {
            drawFrame();
            SwapBuffers(deviceContext);
            ++frames;
            errors.take(frames);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    samples.emplace_back(seconds, residentKb());

    std::vector<std::pair<double, long>> warm;
    for (const auto& s : samples)
        if (s.first >= 60.0) warm.push_back(s);
    if (warm.size() < 2) warm = samples;
    long maxKb = 0;
    for (const auto& s : samples) maxKb = s.second > maxKb ? s.second : maxKb;
    std::printf("frames: %ld in %.1f s (%.1f per second)\n", frames, seconds, frames / seconds);
    std::printf("frames: VmRSS start %ld kB, end %ld kB, max %ld kB, slope after warm-up %.2f kB/min\n",
                samples.front().second, samples.back().second, maxKb, slopeKbPerMinute(warm));
    errors.print("frames");
    return errors.total == 0 ? 0 : 1;
}

struct Difference {
    long pixels = 0;
    int largest = 0;
};

Difference compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    Difference d;
    if (a.size() != b.size()) {
        d.pixels = -1;
        return d;
    }
    for (size_t i = 0; i < a.size(); i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a[i + c]) - int(b[i + c]));
            worst = delta > worst ? delta : worst;
        }
        if (worst) ++d.pixels;
        d.largest = worst > d.largest ? worst : d.largest;
    }
    return d;
}

int runSwitches(long count) {
    frameClock = fixedClock;
    ErrorTally errors;
    pumpMessages();
    drawFrame();
    const std::vector<unsigned char> reference = readBackBuffer();
    SwapBuffers(deviceContext);
    errors.take(0);
    const long startKb = residentKb();
    std::printf("switch 0: windowed %dx%d, VmRSS %ld kB, heap %ld kB\n", viewWidth, viewHeight,
                startKb, heapInUseKb());

    int failures = 0;
    long differing = 0;
    for (long i = 1; i <= count; ++i) {
        destroyAppWindow();
        fullscreen = !fullscreen;
        if (!createAppWindow(windowCaption, 640, 480, 32, fullscreen)) {
            std::printf("switch %ld: the window did not come back (declined %d)\n", i,
                        int(windowSetupDeclined));
            return 1;
        }
        pumpMessages();
        drawFrame();
        const std::vector<unsigned char> frame = readBackBuffer();
        SwapBuffers(deviceContext);
        errors.take(i);
        const Difference d = compare(reference, frame);
        if (d.pixels != 0) {
            ++differing;
            if (differing <= 5)
                std::printf("switch %ld (%s %dx%d): %ld pixels differ, by up to %d\n", i,
                            fullscreen ? "full screen" : "windowed", viewWidth, viewHeight,
                            d.pixels, d.largest);
        }
        if (i == 1 || i % 10 == 0) {
            std::printf("switch %ld: %s, VmRSS %ld kB, heap %ld kB\n", i,
                        fullscreen ? "full screen" : "windowed", residentKb(), heapInUseKb());
            std::fflush(stdout);
        }
    }
    std::printf("switches: %ld, %ld frames differ from the first\n", count, differing);
    errors.print("switches");
    if (differing) ++failures;
    if (errors.total) ++failures;
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "frames" && argc == 4) || (mode == "switches" && argc == 3))) {
        std::fprintf(stderr,
                     "usage: %s frames MAX_FRAMES MAX_SECONDS | switches COUNT\n", argv[0]);
        return 2;
    }
    // Boxes would wait for an answer nobody gives; stderr shows them.
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    if (chdir(VELMORA_RUN_DIR) != 0) {
        std::perror(VELMORA_RUN_DIR);
        return 2;
    }
    fullscreen = false;
    if (!createAppWindow(windowCaption, 640, 480, 32, false)) {
        std::fprintf(stderr, "scene_endurance: the first window could not be made\n");
        return 2;
    }
    gl_driver_pin::keepGLDriverLoaded();
    const int status = mode == "frames"
                           ? runFrames(std::atol(argv[2]), std::atof(argv[3]))
                           : runSwitches(std::atol(argv[2]));
    destroyAppWindow();
    return status;
}
