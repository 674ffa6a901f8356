// The mesh record, read from a ".cnd" file (positions, triangles) and an
// optional ".strip" file (one triangle strip), prepared for per-pixel
// lighting and drawn with client vertex arrays. Its way from the files to
// the screen, a file each: mesh_load (the program's mesh, with OpenGL),
// mesh_files (reading the two files, no OpenGL), mesh_prepare, mesh_draw.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry/vector3.h"

struct MeshTriangle {
    uint32_t indices[3];
    Vector3 faceNormal;  // unnormalised while vertex normals are summed, unit afterwards
    float normalLength;  // twice the triangle's area
};

// Every array is tightly packed, so the drawing hands them to OpenGL with
// stride 0. A reload replaces them.
struct Mesh {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector3> binormals;
    std::vector<float> texCoords;  // s, t per vertex
    std::vector<MeshTriangle> triangles;
    std::vector<uint32_t> triangleIndices;
    uint32_t stripIndexCount = 0;
    std::vector<uint32_t> stripIndices;
    // Cleared for good the first time a load finds no strip file.
    int32_t useStrips = 1;
};
