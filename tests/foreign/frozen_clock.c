// Preloaded into a program so that its own millisecond clock stands still at
// VELMORA_FROZEN_TICK: the same moment can then be drawn by two builds (two
// architectures) and compared. Only calls from the program's executable are
// frozen; SDL, Xlib and the driver keep the real clock for their timeouts.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

typedef int (*ClockGettime)(clockid_t, struct timespec*);

static uintptr_t programStart, programEnd;

static int findProgram(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    (void)data;
    // The first object listed is the executable itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
        if (segment->p_type == PT_LOAD && (segment->p_flags & PF_X)) {
            uintptr_t start = info->dlpi_addr + segment->p_vaddr;
            if (!programStart || start < programStart) programStart = start;
            if (start + segment->p_memsz > programEnd) programEnd = start + segment->p_memsz;
        }
    }
    return 1;
}

int clock_gettime(clockid_t clock, struct timespec* now) {
    static ClockGettime real;
    if (!real) {
        real = (ClockGettime)dlsym(RTLD_NEXT, "clock_gettime");
        dl_iterate_phdr(findProgram, NULL);
    }
    uintptr_t caller = (uintptr_t)__builtin_return_address(0);
    const char* frozen = getenv("VELMORA_FROZEN_TICK");
    if (clock == CLOCK_MONOTONIC && frozen && caller >= programStart && caller < programEnd) {
        unsigned long tick = strtoul(frozen, NULL, 10);
        now->tv_sec = (time_t)(tick / 1000u);
        now->tv_nsec = (long)(tick % 1000u) * 1000000L;
        return 0;
    }
    return real(clock, now);
}
