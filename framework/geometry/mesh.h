// The program-wide mesh: read from a ".cnd" file (positions, triangles) and an
// optional ".strip" file (one triangle strip), prepared for per-pixel lighting
// and drawn with client vertex arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

extern Mesh mesh;

// Loads "<base>.cnd" and, if present, "<base>.strip" into mesh, runs the
// extension detection again and locks the vertex arrays where the driver
// offers compiled vertex arrays. A missing or damaged file ends the program
// with a message naming it.
void loadMesh(const char* base);
// Reads a .cnd file into mesh and prepares it (also fitted to the view).
void readCndFile(const char* path);
// Centres the bounding box at the origin and scales its largest side to 4.5.
// Positions that all coincide are left where they are.
void fitMeshToView(Vector3* positions, uint32_t count);
// One indexed draw of the whole mesh; needs glClientActiveTextureARB.
void drawMesh();

// The pure pieces of the above, for tests and tools (the file formats
// themselves are in mesh_files.h).

// Reads "<base>.cnd" and "<base>.strip" into m and prepares it, as loadMesh
// does without touching OpenGL. On failure returns false with the whole
// message for the user, naming the file and what is wrong.
bool loadMeshFiles(const char* base, Mesh& m, std::string& message);
// Reads and prepares one .cnd file into m, as readCndFile does.
bool readCndInto(const char* path, Mesh& m, std::string& message);
// What makes a prepared mesh unfit to draw: the first position that is not
// a finite number, or the first normal that is neither zero nor of a length
// single precision could normalise (empty when there is none). Face normals
// are not drawn and not checked.
std::string preparedMeshFault(const Mesh& m);
// The largest side of the bounding box (0 when every position coincides).
float largestExtent(const Vector3* positions, uint32_t count);
// Derives face normals, vertex normals, fitted positions, tangents,
// binormals and texture coordinates from vertexCount, positions and the
// triangles' indices (all indices in range). A vertex normal whose squared
// length is not a normal float is left unnormalised (see preparedMeshFault).
void prepareMesh(Mesh& m);
// The binormal of a vertex with unit normal n and unit tangent:
// tangent x n, or (-1, 0, 0) x n where the tangent is zero; normalised.
Vector3 binormalFor(const Vector3& n, const Vector3& tangent);
