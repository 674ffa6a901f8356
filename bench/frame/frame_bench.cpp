// Frame benchmark of one program's real scene on the display in DISPLAY:
// the frame as the program draws it, the same frame with the lighting pass
// replaced by plain fixed-function texturing (the baseline for this geometry),
// the frame scissored to one pixel (vertex work only), the frame with the
// work handed to the driver (glFlush) at other points, and the frame with the
// swap's alpha fill, which only a window whose alpha can be seen gets. Start-up
// is timed in fresh child processes, from before exec to the first frame
// swapped, and split by the scene's steps. Nothing here asserts a time.
//
//   frame_bench [--frames N] [--rounds R] [--tick T] [--startup K] [--brief]
//
// This file: the window, the frame scenarios and their statistics, and the
// options; the scene's steps are watched in interception.cpp, start-up is
// timed in startup.cpp (frame_bench.h says what they share).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame/frame_bench.h"
#include "framework/geometry/mesh_load.h"
#include "framework/gl/gl_extensions.h"
#include "framework/scene/frame.h"
#include "framework/shell/app_window.h"
#include "framework/shell/main_loop.h"
#include "platform/sdl/allocator_tuning.h"
#include "platform/sdl/sdl_layer.h"

namespace frame_bench {

std::string runDir = FRAME_BENCH_RUN_DIR;
bool tuneAllocator = true;

namespace {

uint32_t fixedTick = 9425;
bool verbose = false;
DWORD WINAPI fixedClock() { return fixedTick; }

}  // namespace

bool openWindow() {
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    if (chdir(runDir.c_str()) != 0) {
        std::fprintf(stderr, "frame_bench: cannot enter %s\n", runDir.c_str());
        return false;
    }
    fullscreen = false;
    watchScene();
    if (!createAppWindow("frame bench", 640, 480, 32, false)) {
        std::fprintf(stderr, "frame_bench: no window (is DISPLAY an X server?)\n");
        return false;
    }
    frameClock = fixedClock;
    return true;
}

// glFinish ends the frame's rasterisation inside the measured time.
void loopPass() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    passesInFrame = 0;
    roomsInFrame = 0;
    drawFrame();
    SwapBuffers(deviceContext);
    glFinish();
}

namespace {

// The sampling of the three maps alone, and of the base map alone, in place
// of phong.fp, with its bindings: what no shading arithmetic can go below.
const char* const threeSamplesText =
    "!!ARBfp1.0\n"
    "TEMP a, b, c;\n"
    "TEX a, fragment.texcoord[0], texture[0], 2D;\n"
    "TEX b, fragment.texcoord[0], texture[1], 2D;\n"
    "TEX c, fragment.texcoord[0], texture[2], 2D;\n"
    "ADD a, a, b;\n"
    "ADD result.color, a, c;\n"
    "END\n";
const char* const oneSampleText =
    "!!ARBfp1.0\n"
    "TEX result.color, fragment.texcoord[0], texture[0], 2D;\n"
    "END\n";

enum class Fragment { own, threeSamples, oneSample };

// Every row runs the frame as renderFrame draws it: the program's pass with
// its own early glFlush, unless a row says otherwise.
struct Scenario {
    const char* key;  // for the machine-readable ROW lines
    const char* name;
    Pass pass = Pass::program;
    bool onePixel = false;  // scissored to one pixel: vertex work only
    Fragment fragment = Fragment::own;
    bool experiment = false;  // only with --experiments
    bool ownFlushes = true;   // the program's flush after the room
    unsigned flushes = 0;     // the benchmark's (FlushPoint)
    // The swap's alpha fill forced on, as on a window whose alpha a
    // compositor sees (every frame paid it once, whatever the visual).
    bool alphaFill = false;
};

const Scenario scenarios[] = {
    {.key = "program", .name = "program"},
    {.key = "plain", .name = "plain texturing, fixed function", .pass = Pass::plainFixed,
     .ownFlushes = false},
    {.key = "plainvp", .name = "plain texturing, vertex program kept",
     .pass = Pass::plainVertexProgram, .ownFlushes = false},
    {.key = "onepixel", .name = "program, one pixel", .onePixel = true},
    {.key = "fp3", .name = "fp: three samples only", .fragment = Fragment::threeSamples,
     .experiment = true},
    {.key = "fp1", .name = "fp: base sample only", .fragment = Fragment::oneSample, .experiment = true},
    {.key = "twomaps", .name = "two maps, modulated", .pass = Pass::twoMapsModulated, .experiment = true},
    {.key = "plainflush", .name = "plain texturing, the program's flushes", .pass = Pass::plainFixed},
    // Where the frame can hand work to the driver early: the program's pass
    // without its own flushes, plus the benchmark's.
    {.key = "none", .name = "flush: none", .ownFlushes = false},
    {.key = "firstpass", .name = "flush: first pass", .ownFlushes = false, .flushes = afterFirstPass},
    {.key = "room", .name = "flush: each room", .ownFlushes = false, .flushes = afterRoom},
    {.key = "mesh", .name = "flush: each mesh", .ownFlushes = false, .flushes = afterMesh},
    {.key = "roommesh", .name = "flush: each room and mesh", .ownFlushes = false,
     .flushes = afterRoom | afterMesh},
    {.key = "firstpassroom", .name = "flush: first pass, each room", .ownFlushes = false,
     .flushes = afterFirstPass | afterRoom},
    {.key = "firstroom", .name = "flush: first room", .ownFlushes = false, .flushes = afterFirstRoom},
    {.key = "firstroompass", .name = "flush: first room, first pass", .ownFlushes = false,
     .flushes = afterFirstRoom | afterFirstPass},
    {.key = "alphafill", .name = "program, alpha filled at swap", .alphaFill = true},
};
constexpr int scenarioCount = sizeof scenarios / sizeof scenarios[0];
GLuint experimentPrograms[3] = {0, 0, 0};
bool experiments = false;
int onlyCase = -1;  // --case K: only that row, e.g. for a profiler

int scenarioIndex(const char* key) {
    for (int i = 0; i < scenarioCount; ++i)
        if (std::strcmp(scenarios[i].key, key) == 0) return i;
    return -1;
}

GLuint compileFragmentProgram(const char* text) {
    auto gen = reinterpret_cast<PFNGLGENPROGRAMSARBPROC>(wglGetProcAddress("glGenProgramsARB"));
    auto load =
        reinterpret_cast<PFNGLPROGRAMSTRINGARBPROC>(wglGetProcAddress("glProgramStringARB"));
    GLuint id = 0;
    gen(1, &id);
    bindProgram(GL_FRAGMENT_PROGRAM_ARB, id);
    load(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(std::strlen(text)), text);
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    bindProgram(GL_FRAGMENT_PROGRAM_ARB, ownFragmentProgram());
    if (errorAt != -1) {
        std::fprintf(stderr, "frame_bench: experiment program refused at %d\n", errorAt);
        return 0;
    }
    return id;
}

bool scenarioRuns(const Scenario& scenario) {
    if (onlyCase >= 0 && &scenario != &scenarios[onlyCase]) return false;
    // dot3demo's pass with modulation for DOT3: none in phongdemo.
    if (scenario.pass == Pass::twoMapsModulated && FRAME_BENCH_FRAGMENT_PROGRAM) return false;
    if (!scenario.experiment) return true;
    if (onlyCase >= 0) return true;
    if (scenario.pass == Pass::twoMapsModulated) return experiments;
    return experiments && FRAME_BENCH_FRAGMENT_PROGRAM &&
           experimentPrograms[int(scenario.fragment)] != 0;
}

struct Sample {
    double wall, threadCpu, processCpu, threadFaults, processFaults;
};

long minorFaults(int who) {
    rusage usage;
    getrusage(who, &usage);
    return usage.ru_minflt;
}

Sample runFrames(const Scenario& scenario, int frames) {
    pass = scenario.pass;
    fragmentOverride = experimentPrograms[int(scenario.fragment)];
    setOwnFlushes(scenario.ownFlushes);
    flushPoints = scenario.flushes;
    if (scenario.onePixel) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    // The layer decides at the first swap; the benchmark's warm-up made it.
    const signed char layerFills = windowHandle->fillsAlpha;
    if (scenario.alphaFill) windowHandle->fillsAlpha = 1;
    const long threadFaults = minorFaults(RUSAGE_THREAD);
    const long processFaults = minorFaults(RUSAGE_SELF);
    const double wall = wallMs();
    const double threadCpu = nowMs(CLOCK_THREAD_CPUTIME_ID);
    const double processCpu = nowMs(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 0; i < frames; ++i) loopPass();
    Sample s;
    s.wall = (wallMs() - wall) / frames;
    s.threadCpu = (nowMs(CLOCK_THREAD_CPUTIME_ID) - threadCpu) / frames;
    s.processCpu = (nowMs(CLOCK_PROCESS_CPUTIME_ID) - processCpu) / frames;
    s.threadFaults = double(minorFaults(RUSAGE_THREAD) - threadFaults) / frames;
    s.processFaults = double(minorFaults(RUSAGE_SELF) - processFaults) / frames;
    windowHandle->fillsAlpha = layerFills;
    glDisable(GL_SCISSOR_TEST);
    pass = Pass::program;
    fragmentOverride = 0;
    setOwnFlushes(true);
    flushPoints = 0;
    return s;
}

int frameBenchmark(int frames, int rounds) {
    if (!openWindow()) return 1;
    std::printf("frame_bench %s: %s | %s | %s\n", FRAME_BENCH_PROGRAM,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                mesh.useStrips == 1 ? "mesh as one strip" : "mesh as triangles");
    std::printf("640 x 480, clock fixed at %u ms, %d frames x %d rounds per case, every case "
                "once in each round, medians of the rounds\n",
                fixedTick, frames, rounds);

    bindProgram = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(wglGetProcAddress("glBindProgramARB"));
    if ((experiments || onlyCase >= 0) && FRAME_BENCH_FRAGMENT_PROGRAM) {
        experimentPrograms[int(Fragment::threeSamples)] = compileFragmentProgram(threeSamplesText);
        experimentPrograms[int(Fragment::oneSample)] = compileFragmentProgram(oneSampleText);
    }

    // Every case once first, so the driver has built its state variants.
    for (const Scenario& scenario : scenarios)
        if (scenarioRuns(scenario)) runFrames(scenario, std::max(2, frames / 4));

    std::vector<std::vector<Sample>> samples(scenarioCount);
    for (int round = 0; round < rounds; ++round) {
        // Every case once per round, so a burst of load elsewhere on the
        // machine falls on all of them alike; the order is rotated, so no
        // case always follows the same one.
        for (int k = 0; k < scenarioCount; ++k) {
            const int i = (k + round) % scenarioCount;
            if (!scenarioRuns(scenarios[i])) continue;
            samples[i].push_back(runFrames(scenarios[i], frames));
            if (verbose) {
                const Sample& s = samples[i].back();
                std::printf("  round %d %-38s %8.2f ms %8.2f cpu %8.1f faults\n", round,
                            scenarios[i].name, s.wall, s.threadCpu, s.processFaults);
            }
        }
    }

    // Besides each row's median, the median of its ratio to plain texturing
    // and to the frame without early flushes within the same round: load that
    // comes and goes on the machine moves a round's rows together.
    auto pairedRatio = [&](int i, int reference) {
        if (reference < 0 || samples[reference].size() != samples[i].size()) return 0.0;
        std::vector<double> r;
        for (size_t k = 0; k < samples[i].size(); ++k)
            r.push_back(samples[i][k].wall / samples[reference][k].wall);
        return median(r);
    };
    const int plainRow = scenarioIndex("plain"), noneRow = scenarioIndex("none");
    std::printf("%-38s %9s %8s %15s %8s %8s %12s %12s %10s %10s\n", "case", "ms/frame", "fps",
                "min-max ms", "/plain", "/none", "main cpu ms", "all cpu ms", "faults/fr",
                "main flt/fr");
    double wall[scenarioCount] = {};
    double cpu[scenarioCount] = {};
    for (int i = 0; i < scenarioCount; ++i) {
        if (samples[i].empty()) continue;
        std::vector<double> w, t, p, f, ft;
        for (const Sample& s : samples[i]) {
            w.push_back(s.wall);
            t.push_back(s.threadCpu);
            p.push_back(s.processCpu);
            f.push_back(s.processFaults);
            ft.push_back(s.threadFaults);
        }
        wall[i] = median(w);
        cpu[i] = median(t);
        char range[32];
        std::snprintf(range, sizeof range, "%.2f-%.2f", *std::min_element(w.begin(), w.end()),
                      *std::max_element(w.begin(), w.end()));
        std::printf("%-38s %9.2f %8.1f %15s %8.3f %8.3f %12.2f %12.2f %10.1f %10.1f\n",
                    scenarios[i].name, wall[i], 1000.0 / wall[i], range, pairedRatio(i, plainRow),
                    pairedRatio(i, noneRow), cpu[i], median(p), median(f), median(ft));
    }
    for (int i = 0; i < scenarioCount; ++i)
        if (!samples[i].empty())
            std::printf("ROW %s %s ms=%.3f min=%.3f max=%.3f perplain=%.3f pernone=%.3f "
                        "maincpu=%.3f | %s\n",
                        FRAME_BENCH_PROGRAM, scenarios[i].key, wall[i],
                        std::min_element(samples[i].begin(), samples[i].end(),
                                         [](const Sample& a, const Sample& b) {
                                             return a.wall < b.wall;
                                         })->wall,
                        std::max_element(samples[i].begin(), samples[i].end(),
                                         [](const Sample& a, const Sample& b) {
                                             return a.wall < b.wall;
                                         })->wall,
                        pairedRatio(i, plainRow), pairedRatio(i, noneRow), cpu[i],
                        scenarios[i].name);
    if (onlyCase >= 0) return 0;
    const double program = wall[scenarioIndex("program")];
    const double plain = wall[scenarioIndex("plain")];
    const double plainVp = wall[scenarioIndex("plainvp")];
    const double none = wall[scenarioIndex("none")];
    std::printf("ratio program / plain texturing:            %.3f\n", program / plain);
    std::printf("ratio program / plain, vertex program kept: %.3f\n", program / plainVp);
    std::printf("ratio program / one pixel:                  %.3f\n",
                program / wall[scenarioIndex("onepixel")]);
    std::printf("ratio program / no early flush:             %.3f\n", program / none);
    std::printf("ratio no early flush / plain texturing:     %.3f\n", none / plain);
    std::printf("main thread share of the frame (cpu/wall):  %.3f\n",
                cpu[scenarioIndex("program")] / program);
    const int fp3 = scenarioIndex("fp3"), fp1 = scenarioIndex("fp1");
    if (!samples[fp3].empty() && !samples[fp1].empty()) {
        std::printf("ratio program / three samples only:         %.3f\n", program / wall[fp3]);
        std::printf("ratio three samples / base sample only:     %.3f\n", wall[fp3] / wall[fp1]);
        std::printf("ratio base sample only / plain, vp kept:    %.3f\n", wall[fp1] / plainVp);
    }
    const int twoMaps = scenarioIndex("twomaps");
    if (!samples[twoMaps].empty()) {
        std::printf("ratio program / two maps modulated:         %.3f\n", program / wall[twoMaps]);
        std::printf("ratio two maps modulated / plain, vp kept:  %.3f\n", wall[twoMaps] / plainVp);
    }
    std::printf("FRAME %s program=%.3f plain=%.3f plainvp=%.3f onepixel=%.3f maincpu=%.3f\n",
                FRAME_BENCH_PROGRAM, program, plain, plainVp, wall[scenarioIndex("onepixel")],
                cpu[scenarioIndex("program")]);
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace frame_bench

using namespace frame_bench;

int main(int argc, char** argv) {
    // As the programs' main() does first; --glibc-defaults shows the cost.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--glibc-defaults") tuneAllocator = false;
    if (tuneAllocator) tuneAllocatorForFrames();
    int frames = 200;
    int rounds = 7;
    int startups = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--startup-child" && hasValue) return startupChild(std::atof(argv[i + 1]));
        if (arg == "--tuned") continue;
        if (arg == "--frames" && hasValue) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--rounds" && hasValue) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--tick" && hasValue) {
            fixedTick = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--startup" && hasValue) {
            startups = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--case" && hasValue) {
            onlyCase = std::min(std::max(0, std::atoi(argv[++i])), scenarioCount - 1);
        } else if (arg == "--run-dir" && hasValue) {
            runDir = argv[++i];
        } else if (arg == "--glibc-defaults") {
        } else if (arg == "--experiments") {
            experiments = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--brief") {
            frames = 3;
            rounds = 1;
            startups = 1;
        } else {
            std::fprintf(stderr,
                         "usage: frame_bench [--frames N] [--rounds R] [--tick T] [--startup K] "
                         "[--experiments] [--glibc-defaults] [--run-dir DIR] [--case K] [--verbose] "
                         "[--brief]\n");
            return 2;
        }
    }
    if (startups > 0 && startupBenchmark(startups) != 0) return 1;
    const int status = frameBenchmark(frames, rounds);
    // The shell's teardown: a context still current when the X connection
    // closes at exit can leave llvmpipe's teardown waiting on its threads.
    destroyAppWindow();
    return status;
}
