#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "framework/geometry/mesh.h"
#include "framework/geometry/mesh_files.h"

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

namespace {

std::string noMemoryFor(const char* path) {
    return std::string("not enough memory to load mesh file ") + path + ".\nprogram will exit...";
}

bool readCndUnguarded(const char* path, Mesh& m, std::string& message) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (readMeshFile(path, MeshFileKind::cnd, bytes) != MeshFileRead::complete) {
        message = std::string("cannot read mesh file ") + path + ".\nprogram will exit...";
        return false;
    }
    Mesh read;
    if (!parseCndBytes(bytes.data(), bytes.size(), read, error)) {
        message = std::string("mesh file ") + path + " is damaged: " + error + ".\nprogram will exit...";
        return false;
    }
    // The strip-related fields belong to the other file and survive a reload.
    m.vertexCount = read.vertexCount;
    m.triangleCount = read.triangleCount;
    m.positions = std::move(read.positions);
    m.triangles = std::move(read.triangles);
    prepareMesh(m);
    // Finite positions can still overflow on the way: centring near the
    // largest float, or the squared length of a summed normal from edges of
    // about 4.3e9 (its cross products from 1.8e19); below edges of about
    // 3e-10 that squared length underflows.
    const std::string fault = preparedMeshFault(m);
    if (!fault.empty()) {
        message = std::string("mesh file ") + path + " is damaged: " + fault + ".\nprogram will exit...";
        return false;
    }
    return true;
}

bool loadMeshFilesUnguarded(const char* base, Mesh& m, std::string& message, char (&name)[512]) {
    const int cndLength = std::snprintf(name, sizeof name, "%s.cnd", base);
    if (cndLength < 0 || size_t(cndLength) >= sizeof name ||
        std::snprintf(name, sizeof name, "%s.strip", base) >= int(sizeof name)) {
        message = std::string("mesh file name ") + base +
                  ".strip is too long (at most 511 characters).\nprogram will exit...";
        return false;
    }

    std::snprintf(name, sizeof name, "%s.cnd", base);
    if (!readCndInto(name, m, message)) return false;

    // Fitted already; a second pass changes the positions only by rounding.
    fitMeshToView(m.positions.data(), m.vertexCount);

    std::snprintf(name, sizeof name, "%s.strip", base);
    std::vector<uint8_t> bytes;
    const MeshFileRead stripRead = readMeshFile(name, MeshFileKind::strip, bytes);
    if (stripRead == MeshFileRead::failed) {
        message = std::string("cannot read mesh file ") + name + ".\nprogram will exit...";
        return false;
    }
    if (stripRead == MeshFileRead::complete) {
        std::vector<uint32_t> strip;
        std::string error;
        if (!parseStripBytes(bytes.data(), bytes.size(), m.vertexCount, strip, error)) {
            message = std::string("mesh file ") + name + " is damaged: " + error +
                      ".\nprogram will exit...";
            return false;
        }
        m.stripIndexCount = uint32_t(strip.size());
        m.stripIndices = std::move(strip);
    } else if (m.useStrips == 1) {
        m.useStrips = 0;
    }

    m.triangleIndices.resize(size_t(m.triangleCount) * 3);
    for (uint32_t i = 0; i < m.triangleCount; ++i) {
        m.triangleIndices[size_t(i) * 3] = m.triangles[i].indices[0];
        m.triangleIndices[size_t(i) * 3 + 1] = m.triangles[i].indices[1];
        m.triangleIndices[size_t(i) * 3 + 2] = m.triangles[i].indices[2];
    }
    return true;
}

}  // namespace

// Within the bounds an allocation still fails where memory is short; that
// is told like damage, not left to end the process unexplained.
bool readCndInto(const char* path, Mesh& m, std::string& message) {
    try {
        return readCndUnguarded(path, m, message);
    } catch (const std::bad_alloc&) {
        message = noMemoryFor(path);
        return false;
    }
}

bool loadMeshFiles(const char* base, Mesh& m, std::string& message) {
    char name[512] = "";
    try {
        return loadMeshFilesUnguarded(base, m, message, name);
    } catch (const std::bad_alloc&) {
        message = noMemoryFor(name);
        return false;
    }
}
