// What both mesh tools share: the single strip, and writing the two files
// with a check that they read back as meant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry/vector3.h"

struct ToolMesh {
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
};

// The strip holds 16-bit indices, so it reaches this many vertices.
constexpr uint32_t kStripVertexLimit = 65536;

// One strip whose non-degenerate triangles, read with OpenGL's alternating
// winding, are exactly the list's triangles in the same orientation.
std::vector<uint32_t> buildStrip(const std::vector<uint32_t>& indices, uint32_t vertexCount);

// Whether strip and list hold the same oriented triangles (as a multiset),
// with the first difference in why.
bool stripMatchesTriangles(const std::vector<uint32_t>& strip, const std::vector<uint32_t>& indices,
                           std::string& why);

// Writes "<base>.cnd" and "<base>.strip", then reads both back through the
// programs' own parsers and compares. False with the reason on any failure.
bool writeMeshFiles(const std::string& base, const ToolMesh& mesh,
                    const std::vector<uint32_t>& strip, std::string& error);
