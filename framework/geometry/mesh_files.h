// Reading the two mesh files into a prepared mesh, without OpenGL. The
// formats, little-endian without signature:
//   .cnd    V, T (u32); V positions (3 x f32); T triangles (3 x u32)
//   .strip  N (u32); N indices (u16) forming one triangle strip
// Parsers over bytes that trust no count: sizes are checked against the
// length before anything is allocated from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry/mesh.h"

constexpr size_t kCndHeaderSize = 8;
constexpr size_t kStripHeaderSize = 4;

// The most a mesh may claim, so that no header sizes the reading or the
// arrays: at the bounds the files hold 38 MB and 16 MB, and the prepared
// arrays about 180 MB (56 bytes a vertex, 40 a triangle, 4 a strip index).
// The shipped mesh, which the 16-bit strip limits to 65536 vertices, is far
// below them.
constexpr uint32_t kMaxMeshVertices = uint32_t(1) << 20;
constexpr uint32_t kMaxMeshTriangles = uint32_t(1) << 21;
constexpr uint32_t kMaxStripIndices = uint32_t(1) << 23;

// The length a file of that kind must have, from its header (64-bit, so
// 12 x V cannot wrap).
uint64_t cndSizeFromHeader(uint32_t vertexCount, uint32_t triangleCount);
uint64_t stripSizeFromHeader(uint32_t indexCount);

// Fills vertexCount, triangleCount, positions and the triangles' indices of
// out. On damage returns false with what is wrong (e.g. "triangle 12 uses
// vertex 70000 of 65000") and leaves out unchanged. Bytes past the last
// triangle are ignored.
bool parseCndBytes(const uint8_t* bytes, size_t size, Mesh& out, std::string& error);
// The strip's indices, zero-extended; every one must be below vertexCount.
bool parseStripBytes(const uint8_t* bytes, size_t size, uint32_t vertexCount,
                     std::vector<uint32_t>& indices, std::string& error);

enum class MeshFileKind { cnd, strip };
enum class MeshFileRead {
    complete,   // bytes hold the file up to the length its header asks for (or less, if short)
    notOpened,  // missing, or there but not opened: not a regular file, not allowed
    failed      // opened, but a read failed
};
// Reads a mesh file (mode "rb") no further than its header says it reaches,
// growing the buffer only as bytes arrive; a header past the bounds is read
// alone, for the parser to refuse.
MeshFileRead readMeshFile(const char* path, MeshFileKind kind, std::vector<uint8_t>& bytes);

// Reads "<base>.cnd" and "<base>.strip" into m and prepares it, as loadMesh
// does without touching OpenGL. On failure returns false with the whole
// message for the user, naming the file and what is wrong.
bool loadMeshFiles(const char* base, Mesh& m, std::string& message);
// Reads and prepares one .cnd file into m, as readCndFile does.
bool readCndInto(const char* path, Mesh& m, std::string& message);
