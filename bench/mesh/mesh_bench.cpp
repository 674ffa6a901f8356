// Parsing and preparing a mesh of n triangles (a closed grid, a torus about
// the y axis), as every scene set-up does: how the time grows with n.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/geometry/mesh_files.h"
#include "framework/geometry/mesh_prepare.h"

namespace {

// Lowest byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// A torus-like grid of rings x around vertices: 2 x rings x around triangles.
std::vector<uint8_t> gridCnd(int64_t triangles) {
    const uint32_t around = 100;
    // Rounds down to whole rings: 10000 triangles give 50 rings and 5000 vertices, and a count
    // that is no multiple of 200 yields fewer triangles than asked.
    const uint32_t rings = uint32_t(triangles / (2 * around));
    std::vector<uint8_t> bytes;
    put32(bytes, rings * around);
    put32(bytes, 2 * rings * around);
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < around; ++j) {
            const double a = 6.283185307 * j / around, b = 6.283185307 * i / rings;
            const float p[3] = {float(3 * std::cos(b) + std::cos(a) * std::cos(b)), float(std::sin(a)),
                                float(3 * std::sin(b) + std::cos(a) * std::sin(b))};
            for (float f : p) {
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                put32(bytes, bits);
            }
        }
    // Wraps both ways, so the last ring joins ring 0 and the seam needs no duplicate vertices:
    // at(0, 100) is vertex 0.
    auto at = [&](uint32_t i, uint32_t j) { return (i % rings) * around + (j % around); };
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < around; ++j) {
            // Both triangles run the same way round and share the diagonal from (i, j) to (i + 1,
            // j + 1).
            for (uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j + 1)}) put32(bytes, v);
            for (uint32_t v : {at(i, j), at(i + 1, j + 1), at(i + 1, j)}) put32(bytes, v);
        }
    return bytes;
}

void parseAndPrepare(benchmark::State& state) {
    // Built before the timed loop, so generating the grid is not measured.
    const std::vector<uint8_t> bytes = gridCnd(state.range(0));
    for (auto _ : state) {
        // A fresh mesh each pass, so its allocations count in the time.
        Mesh m;
        std::string error;
        if (!parseCndBytes(bytes.data(), bytes.size(), m, error)) state.SkipWithError(error.c_str());
        prepareMesh(m);
        benchmark::DoNotOptimize(m.binormals.data());
    }
    // Complexity() fits its curve against this n.
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Runs 10000, 100000, 1000000 and 40000, all multiples of 200, so n is the exact triangle count.
BENCHMARK(parseAndPrepare)->RangeMultiplier(10)->Range(10000, 1000000)->Arg(40000)
    ->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
