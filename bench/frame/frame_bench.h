// What the frame benchmark's three parts share: the clock, the start-up
// steps the interception times, which pass it runs and where it flushes,
// and the window and loop pass that the frames and the start-up run.
//   frame_bench.cpp   the window, the frame scenarios and their statistics
//   interception.cpp  the scene's steps through its seams, the substitute passes
//   startup.cpp       start-up timed in fresh child processes
#pragma once

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/gl/gl_api.h"

namespace frame_bench {

inline double nowMs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

inline double wallMs() { return nowMs(CLOCK_MONOTONIC); }

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// ---- interception.cpp ------------------------------------------------------

// The start-up steps, each timed by its outermost report.
struct StartupSteps {
    double overlay = 0, extensions = 0, maps = 0, mapDecode = 0, mesh = 0, programs = 0,
           initScene = 0;
};
extern StartupSteps steps;

// Which lighting pass the frame runs.
enum class Pass { program, plainFixed, plainVertexProgram, twoMapsModulated };
extern Pass pass;

// A fragment program put in place of the program's own for one case, to see
// what the sampling alone costs; 0 for the program's own.
extern GLuint fragmentOverride;
extern PFNGLBINDPROGRAMARBPROC bindProgram;
GLuint ownFragmentProgram();

// Extra glFlush points a row adds to the frame. Each ends the scene the
// driver is binning, so its rasteriser threads shade it while this thread
// goes on issuing the rest.
enum FlushPoint : unsigned {
    afterFirstPass = 1,  // as the second pass starts: after the first marker
    afterRoom = 2,
    afterFirstRoom = 4,
    afterMesh = 8,
};
extern unsigned flushPoints;
extern int passesInFrame;
extern int roomsInFrame;
void setOwnFlushes(bool on);

// Puts the benchmark's watch on the scene's steps and its pass in the
// frame's, before the window (and with it initScene) is made.
void watchScene();

// ---- frame_bench.cpp -------------------------------------------------------

// The runnable folder whose data and programs are measured; another one
// (--run-dir) tries other maps, meshes or program texts.
extern std::string runDir;
extern bool tuneAllocator;
bool openWindow();
// What the main loop does per pass: empty the queue, draw, swap.
void loopPass();

// ---- startup.cpp -----------------------------------------------------------

// In a child started by startupBenchmark: up to the first frame swapped.
int startupChild(double spawnedAt);
int startupBenchmark(int count);

}  // namespace frame_bench
