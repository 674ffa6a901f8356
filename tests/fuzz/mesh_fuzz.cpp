// The mesh file parsers on arbitrary bytes: the first byte picks the format
// (and, for a strip, the vertex count it is checked against). Whatever is
// accepted is prepared as the loader would, so its indices are exercised, and
// what the loader then lets through must be finite everywhere, its normals
// of unit length or zero.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry/mesh_files.h"
#include "framework/geometry/mesh_prepare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    std::string error;
    if (selector & 1) {
        std::vector<uint32_t> strip;
        const uint32_t vertexCount = uint32_t(selector >> 1) * 517u;
        parseStripBytes(data, size, vertexCount, strip, error);
        for (uint32_t index : strip)
            if (index >= vertexCount) __builtin_trap();
        return 0;
    }
    Mesh m;
    if (!parseCndBytes(data, size, m, error)) return 0;
    prepareMesh(m);
    if (!preparedMeshFault(m).empty()) return 0;
    for (const std::vector<Vector3>* array : {&m.positions, &m.normals, &m.tangents, &m.binormals})
        for (const Vector3& v : *array)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) __builtin_trap();
    for (float f : m.texCoords)
        if (!std::isfinite(f)) __builtin_trap();
    // A mesh that passes has unit normals, or zero ones where the sum was zero.
    for (const Vector3& n : m.normals) {
        const float d = dot(n, n);
        if (d != 0.0f && std::fabs(d - 1.0f) > 1e-5f) __builtin_trap();
    }
    return 0;
}
