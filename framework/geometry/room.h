// The tiled box room around the mesh: six faces of 17 x 17 tiles, built on
// the floor and moved onto each face by an axis permutation with a sign.
#pragma once

#include <cstdint>

#include "framework/geometry/vector3.h"

// Tile corners in sixteenths of a unit, in drawing order.
extern const Vector3 tileCornerOffsets[4];
extern const Vector3 tileCornerNormals[4];
extern const Vector3 tileCornerTangents[4];
extern const Vector3 tileCornerBinormals[4];
// Per face: axes a, b, c and a sign; floor-space v becomes sign * (v[a], v[b], v[c]).
extern const int32_t roomFaceAxes[6][4];

// What one room vertex sends: unit 0 coordinate (s, t), tangent on unit 1,
// binormal on unit 2, normal, position.
struct RoomVertex {
    float s, t;
    Vector3 tangent;
    Vector3 binormal;
    Vector3 normal;
    Vector3 position;
};

// Corner k (0 to 3) of the tile centred at (u, w) of the given face.
RoomVertex roomVertex(int32_t face, float u, float w, int32_t corner);
Vector3 mapToFace(Vector3 v, int32_t face);

// All six faces in one GL_QUADS batch, handed to the driver at once
// (glFlush) unless a comparison turns flushAfterRoom off.
extern bool flushAfterRoom;
// Compiled into a display list the first time in each rendering context, and
// called from it in every pass, so that both passes give the room the same
// depths.
void drawRoom();
// The 289 tiles of one face; only between glBegin and glEnd.
void drawRoomFace(int32_t face);
