/*
 * Turns a triangle list into a single strip, checks that both hold the same triangles the same way
 * round, and stores them as a pair of files. buildStrip lets meshoptimizer reorder and stripify
 * the list, and keeps the result only if stripMatchesTriangles accepts it. writeMeshFiles encodes
 * mesh and strip in memory, writes them, parses them back and repeats that check on the strip it
 * has read. Failures come back as false with the reason in a string; nothing is printed here.
 */
#include "tools/mesh/mesh_tool.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "framework/geometry/mesh_files.h"

namespace {

using Triangle = std::array<uint32_t, 3>;

// The same triangle in the same orientation, whichever corner comes first.
Triangle rotatedToSmallest(Triangle t) {
    int first = 0;
    for (int k = 1; k < 3; ++k)
        if (t[k] < t[first]) first = k;
    // Rotating keeps the winding, which sorting would lose: (5, 2, 9) becomes (2, 9, 5), while its
    // mirror (2, 5, 9) stays a different key.
    return {t[first], t[(first + 1) % 3], t[(first + 2) % 3]};
}

// Counts the triangles a strip draws, keyed by their rotated form. The strip 0 1 2 3 gives (0, 1,
// 2) and, from the odd window 1 2 3 with its first two swapped, (2, 1, 3), stored as (1, 3, 2).
std::map<Triangle, int> stripTriangles(const std::vector<uint32_t>& strip) {
    std::map<Triangle, int> found;
    // Adding 2 to j, not subtracting it from the unsigned size, keeps strips shorter than three
    // from wrapping round.
    for (size_t j = 0; j + 2 < strip.size(); ++j) {
        const uint32_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        if (a == b || b == c || a == c) continue;
        // Every second triangle of a strip is wound the other way.
        const Triangle t = j % 2 == 0 ? Triangle{a, b, c} : Triangle{b, a, c};
        ++found[rotatedToSmallest(t)];
    }
    return found;
}

// Each triangle on its own, joined by repeated indices, every one starting
// at an even position so none is turned over.
std::vector<uint32_t> joinedTriangles(const std::vector<uint32_t>& indices) {
    std::vector<uint32_t> strip;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (!strip.empty()) {
            strip.push_back(strip.back());
            strip.push_back(indices[i]);
            // The extra copy restores an even start. For (0, 1, 2) and (3, 4, 5) the strip is 0 1
            // 2 2 3 3 3 4 5: the second triangle starts at position 6, and each window between
            // repeats an index.
            if (strip.size() % 2 == 1) strip.push_back(indices[i]);
        }
        strip.insert(strip.end(), indices.begin() + long(i), indices.begin() + long(i) + 3);
    }
    return strip;
}

// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show up only here; it also runs after a
    // short write, so the handle is released.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool stripMatchesTriangles(const std::vector<uint32_t>& strip, const std::vector<uint32_t>& indices,
                           std::string& why) {
    // A list triangle with a repeated corner can never match, since stripTriangles skips those;
    // callers must drop them beforehand.
    std::map<Triangle, int> wanted;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        ++wanted[rotatedToSmallest({indices[i], indices[i + 1], indices[i + 2]})];
    const std::map<Triangle, int> found = stripTriangles(strip);
    for (const auto& [t, count] : wanted) {
        auto it = found.find(t);
        if (it == found.end() || it->second != count) {
            why = "triangle " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
                  std::to_string(t[2]) + " is missing from the strip or turned over";
            return false;
        }
    }
    // Counts already agree for the wanted triangles, so only foreign keys remain to be found.
    for (const auto& [t, count] : found) {
        if (!wanted.count(t)) {
            why = "the strip draws triangle " + std::to_string(t[0]) + " " + std::to_string(t[1]) +
                  " " + std::to_string(t[2]) + ", which the list does not hold that way round";
            return false;
        }
    }
    return true;
}

std::vector<uint32_t> buildStrip(const std::vector<uint32_t>& indices, uint32_t vertexCount) {
    // Cache order first: the stripifier follows it and finds longer runs.
    std::vector<uint32_t> ordered(indices.size());
    meshopt_optimizeVertexCache(ordered.data(), indices.data(), indices.size(), vertexCount);
    std::vector<uint32_t> strip(meshopt_stripifyBound(indices.size()));
    // Restart index 0: runs are joined by degenerate triangles, as a plain
    // GL_TRIANGLE_STRIP needs.
    strip.resize(meshopt_stripify(strip.data(), ordered.data(), ordered.size(), vertexCount, 0));
    // Compared with the original list, not the reordered one, so the check covers both library
    // steps.
    std::string why;
    // The stripifier keeps each triangle's winding; should a version not,
    // the joined form is always right.
    if (!stripMatchesTriangles(strip, indices, why)) return joinedTriangles(indices);
    return strip;
}

bool writeMeshFiles(const std::string& base, const ToolMesh& mesh,
                    const std::vector<uint32_t>& strip, std::string& error) {
    const uint32_t v = uint32_t(mesh.positions.size());
    const uint32_t t = uint32_t(mesh.indices.size() / 3);
    std::vector<uint8_t> cnd;
    cnd.reserve(8 + 12 * size_t(v) + 12 * size_t(t));
    put32(cnd, v);
    put32(cnd, t);
    for (const Vector3& p : mesh.positions) {
        putFloat(cnd, p.x);
        putFloat(cnd, p.y);
        putFloat(cnd, p.z);
    }
    for (uint32_t index : mesh.indices) put32(cnd, index);

    std::vector<uint8_t> stripBytes;
    put32(stripBytes, uint32_t(strip.size()));
    for (uint32_t index : strip) {
        // Index 65535 still fits; 65536 would be cut to 0. Neither file has been opened yet, so
        // refusing here leaves the disk untouched.
        if (index >= kStripVertexLimit) {
            error = "strip index " + std::to_string(index) + " does not fit in 16 bits";
            return false;
        }
        stripBytes.push_back(uint8_t(index));
        stripBytes.push_back(uint8_t(index >> 8));
    }

    const std::string cndPath = base + ".cnd";
    const std::string stripPath = base + ".strip";
    if (!writeFile(cndPath, cnd, error) || !writeFile(stripPath, stripBytes, error)) return false;

    // Read back exactly as the programs do.
    std::vector<uint8_t> bytes;
    Mesh read;
    if (readMeshFile(cndPath.c_str(), MeshFileKind::cnd, bytes) != MeshFileRead::complete ||
        !parseCndBytes(bytes.data(), bytes.size(), read, error)) {
        error = cndPath + " does not read back: " + (error.empty() ? "cannot read it" : error);
        return false;
    }
    // Counts come first, so the memory comparison and the index loop run only when they agree.
    bool same = read.vertexCount == v && read.triangleCount == t &&
                std::memcmp(read.positions.data(), mesh.positions.data(), sizeof(Vector3) * v) == 0;
    for (uint32_t i = 0; same && i < t; ++i)
        for (int k = 0; k < 3; ++k) same = same && read.triangles[i].indices[k] == mesh.indices[3 * i + k];
    if (!same) {
        error = cndPath + " reads back different from what was written";
        return false;
    }
    std::vector<uint32_t> readStrip;
    if (readMeshFile(stripPath.c_str(), MeshFileKind::strip, bytes) != MeshFileRead::complete ||
        !parseStripBytes(bytes.data(), bytes.size(), v, readStrip, error)) {
        error = stripPath + " does not read back: " + (error.empty() ? "cannot read it" : error);
        return false;
    }
    if (readStrip != strip) {
        error = stripPath + " reads back different from what was written";
        return false;
    }
    // Equal bytes prove only that the strip was stored faithfully; this also catches a caller's
    // strip that belongs to another mesh.
    std::string why;
    if (!stripMatchesTriangles(readStrip, mesh.indices, why)) {
        error = stripPath + " does not match the triangles: " + why;
        return false;
    }
    return true;
}
