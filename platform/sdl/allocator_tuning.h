// glibc's malloc tuned for a frame loop, called first thing in main().
#pragma once

#include <malloc.h>

// Mesa's draw module takes and frees megabyte-sized vertex buffers on every
// draw. With glibc's sliding thresholds a process can settle where each free
// trims the heap and the next draw faults the pages back in, some 500 faults
// and 2 to 3 ms a frame; fixed thresholds keep that memory mapped.
inline void tuneAllocatorForFrames() {
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
