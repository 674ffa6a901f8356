// Start-up of the frame benchmark's program, timed in fresh child
// processes: from before exec to the first frame swapped, split by the
// scene's steps as the interception timed them.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/frame/frame_bench.h"

namespace frame_bench {

// In the child: everything up to the first frame swapped, then the steps.
int startupChild(double spawnedAt) {
    // The parent's start time can be subtracted from this one because the monotonic clock is
    // shared by all processes of the machine.
    const double atMain = wallMs();
    if (!openWindow()) return 1;
    const double windowReady = wallMs();
    loopPass();
    const double firstFrame = wallMs();
    // The scene is set up inside openWindow, so its time is taken out of window and split into its
    // steps. decode is a part of maps and is not subtracted again: with initScene 100, overlay 10,
    // extensions 5, maps 40, mesh 20 and programs 15, scene_rest is 10. All fields but total and
    // decode add up to total.
    std::printf("STARTUP total=%.2f exec=%.2f window=%.2f overlay=%.2f extensions=%.2f "
                "maps=%.2f decode=%.2f mesh=%.2f programs=%.2f scene_rest=%.2f "
                "first_frame=%.2f\n",
                firstFrame - spawnedAt, atMain - spawnedAt,
                windowReady - atMain - steps.initScene, steps.overlay, steps.extensions,
                steps.maps, steps.mapDecode, steps.mesh, steps.programs,
                steps.initScene - steps.overlay - steps.extensions - steps.maps - steps.mesh -
                    steps.programs,
                firstFrame - windowReady);
    // _exit does not flush stdio, and output to a pipe is buffered, so without this the parent
    // would get no line.
    std::fflush(stdout);
    // The shell's teardown is not part of what is measured.
    _exit(0);
}

namespace {

// Fields stay in the order the child printed them; startupBenchmark matches them across runs by
// index.
struct StartupRun {
    std::vector<std::pair<std::string, double>> fields;
};

// Runs this same executable again with its stdout on a pipe and parses the STARTUP line. False
// means no pipe, a failed child or no readable field.
bool runStartupChild(StartupRun& run) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    char spawned[64];
    // Taken before fork, so the total includes fork and exec.
    std::snprintf(spawned, sizeof spawned, "%.6f", wallMs());
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // --startup-child comes last because main acts on it at once, and the options before it
        // must already be in effect.
        execl("/proc/self/exe", "frame_bench", tuneAllocator ? "--tuned" : "--glibc-defaults",
              "--run-dir", runDir.c_str(), "--startup-child", spawned, static_cast<char*>(nullptr));
        // Reached only when exec fails; the non-zero status makes the parent reject the run.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after draining the pipe, since a child blocked on a full pipe would never
    // exit.
    waitpid(child, &status, 0);
    const size_t at = out.find("STARTUP ");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    const char* p = out.c_str() + at + 8;
    while (*p && *p != '\n') {
        // From "total=412.50 exec=3.10" this takes the key "total" and the value 412.50; strtod
        // stops at the space, and the next round starts at "exec".
        const char* eq = std::strchr(p, '=');
        if (!eq) break;
        std::string key(p, size_t(eq - p));
        char* end = nullptr;
        const double value = std::strtod(eq + 1, &end);
        run.fields.emplace_back(key, value);
        p = end;
        while (*p == ' ') ++p;
    }
    return !run.fields.empty();
}

}  // namespace

int startupBenchmark(int count) {
    std::vector<StartupRun> runs;
    for (int i = 0; i < count; ++i) {
        StartupRun run;
        if (!runStartupChild(run)) {
            std::fprintf(stderr, "frame_bench: start-up child %d failed\n", i);
            return 1;
        }
        runs.push_back(run);
    }
    std::printf("start-up of %s, process start to first frame swapped, median of %d runs "
                "(MESA_SHADER_CACHE_DISABLE=%s)\n",
                FRAME_BENCH_PROGRAM, count,
                getenv("MESA_SHADER_CACHE_DISABLE") ? getenv("MESA_SHADER_CACHE_DISABLE") : "unset");
    std::string line = "STARTUPMEDIAN " FRAME_BENCH_PROGRAM;
    // main passes a count of at least 1, so runs[0] exists. Each field gets its own median, so the
    // printed parts need not add up to the printed total.
    for (size_t f = 0; f < runs[0].fields.size(); ++f) {
        std::vector<double> v;
        for (const StartupRun& run : runs) v.push_back(run.fields[f].second);
        const double m = median(v);
        std::printf("  %-12s %8.2f ms\n", runs[0].fields[f].first.c_str(), m);
        char item[64];
        std::snprintf(item, sizeof item, " %s=%.2f", runs[0].fields[f].first.c_str(), m);
        line += item;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace frame_bench
