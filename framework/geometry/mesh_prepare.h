// A mesh's preparation for per-pixel lighting, from its positions and
// triangles alone.
#pragma once

#include <cstdint>
#include <string>

#include "framework/geometry/mesh.h"

// Whether positions whose bounding box has that largest side can be scaled
// to the view's 4.5: not when they all coincide, nor when the side or the
// scale is too large for single precision.
bool fitsTheView(float largestSide);
// The largest side of the bounding box (0 when every position coincides).
float largestExtent(const Vector3* positions, uint32_t count);
// Centres the bounding box at the origin and scales its largest side to 4.5.
// Positions that do not fit the view are left where they are.
void fitMeshToView(Vector3* positions, uint32_t count);
// Derives face normals, vertex normals, fitted positions, tangents,
// binormals and texture coordinates from vertexCount, positions and the
// triangles' indices (all indices in range). A vertex normal whose squared
// length is not a normal float is left unnormalised (see preparedMeshFault).
void prepareMesh(Mesh& m);
// The binormal of a vertex with unit normal n and unit tangent:
// tangent x n, or (-1, 0, 0) x n where the tangent is zero; normalised.
Vector3 binormalFor(const Vector3& n, const Vector3& tangent);
// What makes a prepared mesh unfit to draw: the first position that is not
// a finite number, or the first normal that is neither zero nor of a length
// single precision could normalise (empty when there is none). Face normals
// are not drawn and not checked.
std::string preparedMeshFault(const Mesh& m);
