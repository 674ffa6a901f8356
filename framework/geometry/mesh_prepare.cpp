#include "framework/geometry/mesh_prepare.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct Bounds {
    Vector3 min;
    Vector3 max;
};

Bounds boundsOf(const Vector3* positions, uint32_t count) {
    Bounds b = {{1e37f, 1e37f, 1e37f}, {-1e37f, -1e37f, -1e37f}};
    for (uint32_t i = 0; i < count; ++i) {
        const Vector3& p = positions[i];
        // Two separate tests, so the first position sets both bounds.
        if (p.x <= b.min.x) b.min.x = p.x;
        if (p.x >= b.max.x) b.max.x = p.x;
        if (p.y <= b.min.y) b.min.y = p.y;
        if (p.y >= b.max.y) b.max.y = p.y;
        if (p.z <= b.min.z) b.min.z = p.z;
        if (p.z >= b.max.z) b.max.z = p.z;
    }
    return b;
}

float largestOf(const Bounds& b) {
    const float ex = std::fabs(b.min.x - b.max.x);
    const float ey = std::fabs(b.min.y - b.max.y);
    const float ez = std::fabs(b.min.z - b.max.z);
    float largest = ex;
    if (ey > largest) largest = ey;
    if (ez > largest) largest = ez;
    return largest;
}

}  // namespace

bool fitsTheView(float largestSide) {
    return largestSide > 0.0f && std::isfinite(largestSide) && std::isfinite(4.5f / largestSide);
}

float largestExtent(const Vector3* positions, uint32_t count) {
    return largestOf(boundsOf(positions, count));
}

void fitMeshToView(Vector3* positions, uint32_t count) {
    const Bounds b = boundsOf(positions, count);
    const Vector3 offset = {(b.max.x + b.min.x) * -0.5f, (b.max.y + b.min.y) * -0.5f,
                            (b.max.z + b.min.z) * -0.5f};
    const float largest = largestOf(b);
    // Left alone rather than turned into NaN or collapsed to a point; the
    // reader reports such a mesh.
    if (!fitsTheView(largest)) return;
    const float scale = 4.5f / largest;
    for (uint32_t i = 0; i < count; ++i) {
        addTo(positions[i], offset);
        scaleBy(positions[i], scale);
    }
}

Vector3 binormalFor(const Vector3& n, const Vector3& tangent) {
    // The tangent as X makes the frame orthonormal, and where the tangent is
    // the floor's decreasing s the binormal is increasing t, as on the floor.
    // Where the tangent is zero (the normal along z), (-1, 0, 0) stands in:
    // on the +z side that binormal is increasing t too.
    const bool noTangent = tangent.x == 0.0f && tangent.y == 0.0f && tangent.z == 0.0f;
    Vector3 b = cross(noTangent ? Vector3{-1.0f, 0.0f, 0.0f} : tangent, n);
    normalize(b);
    return b;
}

void prepareMesh(Mesh& m) {
    const uint32_t v = m.vertexCount;
    m.normals.assign(v, Vector3{0.0f, 0.0f, 0.0f});
    m.tangents.assign(v, Vector3{0.0f, 0.0f, 0.0f});
    m.binormals.assign(v, Vector3{0.0f, 0.0f, 0.0f});
    m.texCoords.assign(size_t(v) * 2, 0.0f);

    // Face normals from the positions as read, before fitting.
    for (MeshTriangle& tri : m.triangles) {
        const Vector3& p0 = m.positions[tri.indices[0]];
        const Vector3& p1 = m.positions[tri.indices[1]];
        const Vector3& p2 = m.positions[tri.indices[2]];
        const Vector3 e1 = subtract(p1, p0);
        const Vector3 e2 = subtract(p2, p0);
        tri.faceNormal = cross(e1, e2);
        tri.normalLength = std::sqrt(dot(tri.faceNormal, tri.faceNormal));
    }
    // Unnormalised sums: larger triangles weigh more.
    for (MeshTriangle& tri : m.triangles) {
        addTo(m.normals[tri.indices[0]], tri.faceNormal);
        addTo(m.normals[tri.indices[1]], tri.faceNormal);
        addTo(m.normals[tri.indices[2]], tri.faceNormal);
        scaleBy(tri.faceNormal, 1.0f / tri.normalLength);
    }

    fitMeshToView(m.positions.data(), v);

    for (uint32_t i = 0; i < v; ++i) {
        Vector3& n = m.normals[i];
        // A sum whose squared length single precision cannot hold would come
        // out of normalize as zero (overflow, from edges of about 4.3e9; the
        // cross products themselves overflow from 1.8e19) or with the wrong
        // length (denormal, below edges of about 3.3e-10); it is
        // kept as summed for preparedMeshFault to report. A zero sum stays zero.
        if (std::isnormal(dot(n, n))) normalize(n);
        Vector3 tangent = cross(n, Vector3{0.0f, 0.0f, -1.0f});
        normalize(tangent);
        m.tangents[i] = tangent;
        m.binormals[i] = binormalFor(n, tangent);
        const Vector3& p = m.positions[i];
        m.texCoords[size_t(i) * 2] = p.x;
        m.texCoords[size_t(i) * 2 + 1] = std::atan2(p.y, p.z);
    }
}

std::string preparedMeshFault(const Mesh& m) {
    auto finite = [](const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    auto vertex = [](const char* what, size_t i, const char* fault) {
        return std::string("its prepared ") + what + " of vertex " + std::to_string(i) + " " + fault;
    };
    for (size_t i = 0; i < m.positions.size(); ++i) {
        if (!finite(m.positions[i])) return vertex("position", i, "overflows single precision");
    }
    // Tangents, binormals and texture coordinates made from finite positions
    // and from unit or zero normals are finite, so these two suffice.
    for (size_t i = 0; i < m.normals.size(); ++i) {
        const Vector3& n = m.normals[i];
        const bool zero = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
        const float d = dot(n, n);
        if (zero || std::isnormal(d)) continue;
        if (!finite(n) || !std::isfinite(d)) return vertex("normal", i, "overflows single precision");
        return vertex("normal", i, "underflows single precision");
    }
    return "";
}
