// Converts a Wavefront OBJ model into the two mesh files the programs read,
// so that they can show a model of the user's own.
//
//   obj_to_mesh MODEL.obj BASE      writes BASE.cnd and BASE.strip
//
// Only positions ("v") and faces ("f") are used; polygons are split into
// fans, keeping their winding (OBJ faces are counter-clockwise seen from
// outside). A model the 16-bit strip cannot address is refused rather than
// written half-usable.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/geometry/mesh_prepare.h"
#include "tools/mesh/mesh_tool.h"

namespace {

bool fail(const std::string& text) {
    std::fprintf(stderr, "obj_to_mesh: %s\n", text.c_str());
    return false;
}

// One face corner: "i", "i/t", "i//n" or "i/t/n"; negative counts back
// from the latest vertex.
bool cornerIndex(const std::string& token, size_t vertexCount, uint32_t& index) {
    const std::string first = token.substr(0, token.find('/'));
    if (first.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(first.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n == 0) return false;
    const long long resolved = n > 0 ? n - 1 : (long long)vertexCount + n;
    if (resolved < 0 || resolved >= (long long)vertexCount) return false;
    index = uint32_t(resolved);
    return true;
}

bool readObj(const char* path, ToolMesh& mesh, size_t& droppedFaces) {
    std::ifstream in(path);
    if (!in) return fail(std::string("cannot open ") + path);
    std::string line;
    size_t lineNumber = 0;
    droppedFaces = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        const std::string where = std::string(path) + ":" + std::to_string(lineNumber) + ": ";
        if (kind == "v") {
            float x, y, z;
            if (!(fields >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return fail(where + "a vertex needs three finite numbers");
            mesh.positions.push_back(Vector3{x, y, z});
        } else if (kind == "f") {
            std::vector<uint32_t> corners;
            std::string token;
            while (fields >> token) {
                uint32_t index;
                if (!cornerIndex(token, mesh.positions.size(), index))
                    return fail(where + "face corner \"" + token + "\" names no vertex defined before it");
                corners.push_back(index);
            }
            if (corners.size() < 3) return fail(where + "a face needs at least three corners");
            for (size_t k = 1; k + 1 < corners.size(); ++k) {
                const uint32_t a = corners[0], b = corners[k], c = corners[k + 1];
                // A triangle that repeats a vertex draws nothing and cannot be
                // told from the strip's joins.
                if (a == b || b == c || a == c) {
                    ++droppedFaces;
                    continue;
                }
                mesh.indices.insert(mesh.indices.end(), {a, b, c});
            }
        }
    }
    if (in.bad()) return fail(std::string("cannot read ") + path);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: obj_to_mesh MODEL.obj BASE   (writes BASE.cnd and BASE.strip)\n");
        return 2;
    }
    ToolMesh mesh;
    size_t dropped = 0;
    if (!readObj(argv[1], mesh, dropped)) return 1;
    if (mesh.indices.empty()) return fail(std::string(argv[1]) + " holds no faces"), 1;
    if (mesh.positions.size() > kStripVertexLimit) {
        fail(std::string(argv[1]) + " has " + std::to_string(mesh.positions.size()) +
             " vertices, but the 16-bit strip reaches only " + std::to_string(kStripVertexLimit) +
             "; nothing written");
        return 1;
    }
    if (!(largestExtent(mesh.positions.data(), uint32_t(mesh.positions.size())) > 0.0f))
        return fail(std::string(argv[1]) + ": all vertices lie at one point; nothing written"), 1;

    const std::vector<uint32_t> strip = buildStrip(mesh.indices, uint32_t(mesh.positions.size()));
    std::string error;
    if (!writeMeshFiles(argv[2], mesh, strip, error)) return fail(error), 1;
    std::printf("obj_to_mesh: %zu vertices, %zu triangles, strip of %zu indices", mesh.positions.size(),
                mesh.indices.size() / 3, strip.size());
    if (dropped) std::printf(", %zu triangles with a repeated corner dropped", dropped);
    std::printf("\n");
    return 0;
}
