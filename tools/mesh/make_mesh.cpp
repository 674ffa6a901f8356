// Makes the demo mesh: a peanut-shaped body around the x axis with seven
// ribs that twist along it, closed and smooth, as "<base>.cnd" and
// "<base>.strip".
//
//   make_mesh BASE      e.g. make_mesh data/tric
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/mesh/mesh_tool.h"

namespace {

// Rings along the axis (pole to pole) and vertices around each ring.
constexpr int kRings = 100;
constexpr int kAround = 128;

constexpr double kPi = 3.14159265358979323846;

// phi runs from the +x pole (0) to the -x pole (pi); theta is the angle
// about x, measured so that t = atan2(y, z) = theta.
Vector3 surfacePoint(double phi, double theta) {
    const double halfLength = 2.2;
    const double radius = 0.9;
    const double s = std::sin(phi);
    // Two bulbs and a waist; the ribs fade out towards the poles, so the
    // caps stay smooth.
    const double profile = radius * s * (1.0 + 0.25 * std::cos(6.0 * phi));
    const double ribs = 1.0 + 0.07 * s * s * std::cos(7.0 * theta + 3.0 * std::cos(phi));
    const double rho = profile * ribs;
    return Vector3{float(halfLength * std::cos(phi)), float(rho * std::sin(theta)),
                   float(rho * std::cos(theta))};
}

ToolMesh makeBody() {
    ToolMesh mesh;
    // Vertex 0 is the +x pole, then rings 1 to kRings - 1, then the -x pole.
    mesh.positions.push_back(surfacePoint(0.0, 0.0));
    for (int i = 1; i < kRings; ++i)
        for (int j = 0; j < kAround; ++j)
            mesh.positions.push_back(surfacePoint(kPi * i / kRings, 2.0 * kPi * j / kAround));
    mesh.positions.push_back(surfacePoint(kPi, 0.0));
    const uint32_t lastPole = uint32_t(mesh.positions.size() - 1);

    auto ring = [](int i, int j) { return uint32_t(1 + (i - 1) * kAround + (j % kAround)); };
    auto add = [&mesh](uint32_t a, uint32_t b, uint32_t c) {
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    };
    // Going round (increasing theta) then towards -x is counter-clockwise
    // seen from outside.
    for (int j = 0; j < kAround; ++j) add(0, ring(1, j + 1), ring(1, j));
    for (int i = 1; i + 1 < kRings; ++i) {
        for (int j = 0; j < kAround; ++j) {
            add(ring(i, j), ring(i, j + 1), ring(i + 1, j + 1));
            add(ring(i, j), ring(i + 1, j + 1), ring(i + 1, j));
        }
    }
    for (int j = 0; j < kAround; ++j) add(ring(kRings - 1, j), ring(kRings - 1, j + 1), lastPole);
    return mesh;
}

// Six times the enclosed volume: positive when the triangles face outwards.
double signedVolume(const ToolMesh& mesh) {
    double sum = 0.0;
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vector3& a = mesh.positions[mesh.indices[i]];
        const Vector3& b = mesh.positions[mesh.indices[i + 1]];
        const Vector3& c = mesh.positions[mesh.indices[i + 2]];
        sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
               double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
               double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_mesh BASE   (writes BASE.cnd and BASE.strip)\n");
        return 2;
    }
    const ToolMesh mesh = makeBody();
    if (signedVolume(mesh) <= 0.0) {
        std::fprintf(stderr, "make_mesh: the triangles face inwards\n");
        return 1;
    }
    const std::vector<uint32_t> strip = buildStrip(mesh.indices, uint32_t(mesh.positions.size()));
    std::string error;
    if (!writeMeshFiles(argv[1], mesh, strip, error)) {
        std::fprintf(stderr, "make_mesh: %s\n", error.c_str());
        return 1;
    }
    std::printf("make_mesh: %zu vertices, %zu triangles, strip of %zu indices\n",
                mesh.positions.size(), mesh.indices.size() / 3, strip.size());
    return 0;
}
