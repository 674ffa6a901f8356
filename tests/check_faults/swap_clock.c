// Preloaded into a program or a velmora-bench scene process: counts the
// swaps at SDL's own swap call and keeps, in VELMORA_SWAP_CLOCK.<pid>, the
// count and the seconds from the VELMORA_SWAP_CLOCK_SKIP-th swap to the
// latest, rewritten at every swap so that a program ended by a signal
// leaves its figures too.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long swaps;
static double startedAt;
static int out = -1;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    static long skip = -1;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    if (skip < 0) {
        const char* text = getenv("VELMORA_SWAP_CLOCK_SKIP");
        skip = text ? atol(text) : 0;
        const char* base = getenv("VELMORA_SWAP_CLOCK");
        if (base) {
            char path[4096];
            snprintf(path, sizeof path, "%s.%ld", base, (long)getpid());
            out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
    }
    ++swaps;
    if (swaps == skip || (skip == 0 && swaps == 1)) startedAt = now();
    if (out >= 0) {
        char line[128];
        const double seconds = swaps > skip && startedAt > 0 ? now() - startedAt : 0;
        const int n = snprintf(line, sizeof line, "swaps=%ld timed=%ld seconds=%.6f          \n",
                               swaps, swaps > skip ? swaps - (skip ? skip : 1) : 0, seconds);
        if (pwrite(out, line, (size_t)n, 0) < 0) {
            close(out);
            out = -1;
        }
    }
}
