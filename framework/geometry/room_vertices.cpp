#include "framework/geometry/room.h"

const Vector3 tileCornerOffsets[4] = {
    {-4.0f, -40.0f, -4.0f},
    {-4.0f, -40.0f, 4.0f},
    {4.0f, -40.0f, 4.0f},
    {4.0f, -40.0f, -4.0f},
};
const Vector3 tileCornerNormals[4] = {
    {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
const Vector3 tileCornerTangents[4] = {
    {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
const Vector3 tileCornerBinormals[4] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};

// Each row is a rotation, so every face keeps the floor's winding and frame.
const int32_t roomFaceAxes[6][4] = {
    {0, 1, 2, 1},   // floor, y = -4.2
    {0, 2, 1, -1},  // z = 4.2
    {1, 0, 2, -1},  // x = 4.2
    {1, 2, 0, 1},   // x = -4.2
    {2, 0, 1, 1},   // z = -4.2
    {2, 1, 0, -1},  // ceiling, y = 4.2
};

Vector3 mapToFace(Vector3 v, int32_t face) {
    const float c[3] = {v.x, v.y, v.z};
    const int32_t* row = roomFaceAxes[face];
    Vector3 mapped = {c[row[0]], c[row[1]], c[row[2]]};
    scaleBy(mapped, float(row[3]));
    return mapped;
}

RoomVertex roomVertex(int32_t face, float u, float w, int32_t corner) {
    Vector3 p = {u, -1.7f, w};
    addTo(p, scaled(tileCornerOffsets[corner], 0.0625f));
    RoomVertex vertex;
    // Floor-space texture coordinates: every face gets the same layout.
    vertex.s = p.x * 0.2f;
    vertex.t = p.z * 0.2f;
    vertex.tangent = mapToFace(tileCornerTangents[corner], face);
    vertex.binormal = mapToFace(tileCornerBinormals[corner], face);
    vertex.normal = mapToFace(tileCornerNormals[corner], face);
    vertex.position = mapToFace(p, face);
    return vertex;
}
