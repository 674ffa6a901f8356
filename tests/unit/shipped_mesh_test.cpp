// The shipped mesh and the mesh tools: the files are what the generator
// makes, a closed outward-facing surface within the limits, and one strip
// that draws exactly the triangle list, the same way round; prepared, its
// frame is orthonormal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "framework/geometry/mesh_files.h"
#include "support/read_all.h"
#include "unit/mesh_checks.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash, so a test appends the program's name directly.
const std::string kTools = std::string(VELMORA_BINARY_DIR) + "/tools/bin/";

// Callers check error before using the rest: if the .cnd does not parse, strip is left empty.
struct MeshOnDisk {
    std::string error;
    Mesh mesh;  // counts, positions, triangles as read
    std::vector<uint32_t> strip;
};

// Takes the path without an extension. The .cnd comes first because its vertexCount is the bound
// the strip is parsed against.
MeshOnDisk readMeshFiles(const fs::path& base) {
    MeshOnDisk m;
    const std::vector<uint8_t> cnd = readAll(base.string() + ".cnd");
    if (!parseCndBytes(cnd.data(), cnd.size(), m.mesh, m.error)) return m;
    const std::vector<uint8_t> strip = readAll(base.string() + ".strip");
    // The result can be dropped here, since callers judge success by whether m.error is empty.
    parseStripBytes(strip.data(), strip.size(), m.mesh.vertexCount, m.strip, m.error);
    return m;
}

using Triangle = std::array<uint32_t, 3>;

// Turns a triangle until its smallest index leads, which keeps its winding: (5, 9, 2) becomes (2,
// 5, 9), while the reversed (9, 5, 2) becomes (2, 9, 5). Triangles that differ only in their
// starting corner thus share one map key, and flipped ones do not.
Triangle rotated(Triangle t) {
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    return t;
}

// Oriented triangles of a strip as OpenGL draws it: every odd one reversed,
// degenerate ones skipped.
std::map<Triangle, int> stripTriangles(const std::vector<uint32_t>& s) {
    std::map<Triangle, int> out;
    // Fewer than three indices make no triangle, so the map stays empty.
    for (size_t j = 2; j < s.size(); ++j) {
        Triangle t = {s[j - 2], s[j - 1], s[j]};
        // A skipped triangle still counts as a position, so the parity of those after it is
        // unchanged.
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
        // The strip 0 1 2 3 gives (0, 1, 2), then (1, 2, 3) turned into (2, 1, 3), so both run the
        // same way round.
        if ((j - 2) % 2 == 1) std::swap(t[0], t[1]);
        ++out[rotated(t)];
    }
    return out;
}

// Uses the same keys and counts as stripTriangles, so the two maps can be compared directly.
std::map<Triangle, int> listTriangles(const Mesh& m) {
    std::map<Triangle, int> out;
    for (const MeshTriangle& t : m.triangles) ++out[rotated({t.indices[0], t.indices[1], t.indices[2]})];
    return out;
}

// Each directed edge once and its reverse once: closed and consistently wound.
std::string closedness(const Mesh& m) {
    // Neighbours wound alike run their shared edge in opposite directions: (0, 1, 2) has 1-2 and
    // (2, 1, 3) has 2-1.
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const MeshTriangle& t : m.triangles)
        for (int k = 0; k < 3; ++k) ++directed[{t.indices[k], t.indices[(k + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        if (count != 1) return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) +
                               " runs the same way in " + std::to_string(count) + " triangles";
        // Finding the reverse is enough here; its own count is checked when the loop reaches it.
        if (!directed.count({edge.second, edge.first}))
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " is open";
    }
    // A mesh without triangles also ends here, so the tests check the triangle count as well.
    return "";
}

// Adds up the signed tetrahedra between the origin and each triangle. On a closed surface the
// origin's place does not matter, and the sum is positive when the triangles run counter-clockwise
// seen from outside.
double signedVolume(const Mesh& m) {
    double sum = 0;
    for (const MeshTriangle& t : m.triangles) {
        const Vector3& a = m.positions[t.indices[0]];
        const Vector3& b = m.positions[t.indices[1]];
        const Vector3& c = m.positions[t.indices[2]];
        sum += double(dot(a, cross(b, c)));
    }
    return sum / 6;
}

// Returns the status as std::system gives it, not the exit code: 0 is success, and exit code 1
// arrives as 1 << 8.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class MeshTools : public testing::Test {
protected:
    // A failed assertion here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
    ScratchFolder scratch;
    // Must stay below scratch: members are initialised in the order they are declared, and this
    // one reads scratch.
    const fs::path dir = scratch.path();
};

const fs::path kShipped = fs::path(VELMORA_SOURCE_DIR) / "data" / "tric";

TEST(ShippedMesh, IsAClosedOutwardSurfaceWithinTheLimits) {
    const MeshOnDisk m = readMeshFiles(kShipped);
    // Must end the test on failure, because signedVolume looks up positions by index without
    // checking.
    ASSERT_EQ(m.error, "");  // includes every index below vertexCount
    EXPECT_LT(m.mesh.vertexCount, 65536u);
    EXPECT_GE(m.mesh.triangleCount, 10000u);
    EXPECT_LE(m.mesh.triangleCount, 40000u);
    EXPECT_EQ(closedness(m.mesh), "");
    EXPECT_GT(signedVolume(m.mesh), 0.0);  // counter-clockwise seen from outside

    // The bounds start the wrong way round, so the first position replaces both.
    Vector3 min = {1e30f, 1e30f, 1e30f}, max = {-1e30f, -1e30f, -1e30f};
    for (const Vector3& p : m.mesh.positions) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    EXPECT_GT(max.x - min.x, 1.5f * (max.y - min.y)) << "elongated along x";
    EXPECT_GT(max.x - min.x, 1.5f * (max.z - min.z)) << "elongated along x";
}

TEST(ShippedMesh, TheStripDrawsExactlyTheTrianglesTheSameWayRound) {
    const MeshOnDisk m = readMeshFiles(kShipped);
    ASSERT_EQ(m.error, "");
    const std::map<Triangle, int> fromStrip = stripTriangles(m.strip);
    const std::map<Triangle, int> fromList = listTriangles(m.mesh);
    EXPECT_EQ(fromStrip.size(), fromList.size());
    // The sizes compare only distinct triangles; this also compares the counts, so a triangle
    // drawn twice fails.
    EXPECT_TRUE(fromStrip == fromList) << "the strip leaves out, repeats or turns over triangles";
}

// The frame the shipped mesh is drawn with. Below its sides the tangent rule
// turns the frame half round, so only the upper side is held to the room's
// orientation.
TEST(ShippedMesh, PreparedFrameIsOrthonormalWithTheBinormalAlongTOnTop) {
    Mesh m;
    std::string message;
    // Unlike readMeshFiles, this gives the mesh its normals, tangents and binormals.
    ASSERT_TRUE(loadMeshFiles(VELMORA_SOURCE_DIR "/data/tric", m, message)) << message;
    uint32_t framed = 0, skewed = 0, onTop = 0, againstT = 0;
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const Vector3& t = m.tangents[i];
        // A zero tangent means the vertex has no frame to measure.
        if (dot(t, t) == 0.0f) continue;
        ++framed;
        skewed += !orthonormal(t, m.binormals[i], m.normals[i], 1e-4f);
        // The upper side, where the tangent runs along decreasing s = x.
        if (-t.x > 0.9f) {
            ++onTop;
            againstT += dot(m.binormals[i], alongIncreasingT(m.positions[i], m.normals[i])) < 0.85f;
        }
    }
    // At most nine vertices may lack a tangent, so the check for skewed frames covers nearly the
    // whole mesh.
    EXPECT_GT(framed, m.vertexCount - 10);
    EXPECT_EQ(skewed, 0u) << "of " << framed << " vertices with a tangent";
    // Keeps the next check from passing merely because no vertex counted as upper side.
    EXPECT_GT(onTop, m.vertexCount / 20);
    EXPECT_EQ(againstT, 0u) << "of " << onTop << " vertices on the upper side";
}

TEST_F(MeshTools, GeneratorRemakesTheShippedFilesByteForByte) {
    ASSERT_EQ(run(kTools + "make_mesh '" + (dir / "tric").string() + "'"), 0);
    for (const char* ext : {".cnd", ".strip"}) {
        SCOPED_TRACE(ext);
        const std::vector<uint8_t> made = readAll(dir / (std::string("tric") + ext));
        // Stops before two empty files could pass as equal.
        ASSERT_FALSE(made.empty());
        EXPECT_TRUE(made == readAll(kShipped.string() + ext))
            << "data/tric" << ext << " differs from what make_mesh makes; run scripts/make-data.sh";
    }
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before a
// tool is run on it.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST_F(MeshTools, ConverterTurnsAnObjModelIntoMeshFiles) {
    // A cube of quads, counter-clockwise from outside, with the corner forms
    // OBJ allows, relative indices among them, and lines it ignores.
    writeText(dir / "cube.obj",
              "# cube\no cube\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
              "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nvt 0 0\nvn 0 0 1\ns off\n"
              "f 1 4 3 2\nf 5/1 6/1 7/1 8/1\nf 1//1 2//1 6//1 5//1\n"
              "f 2/1/1 3/1/1 7/1/1 6/1/1\nf -5 -1 -2 -6\nf 4 1 5 8\n");
    ASSERT_EQ(run(kTools + "obj_to_mesh '" + (dir / "cube.obj").string() + "' '" +
                  (dir / "cube").string() + "'"),
              0);
    const MeshOnDisk m = readMeshFiles(dir / "cube");
    ASSERT_EQ(m.error, "");
    // Corners naming a texture coordinate or normal must not split a vertex: the eight positions
    // stay eight.
    EXPECT_EQ(m.mesh.vertexCount, 8u);
    // Six quads, two triangles each.
    EXPECT_EQ(m.mesh.triangleCount, 12u);
    // With eight vertices, the face -5 -1 -2 -6 means 4 8 7 3; resolved wrongly, it would leave
    // edges open.
    EXPECT_EQ(closedness(m.mesh), "");
    // The cube's edges are 2 long, so its volume is 8.
    EXPECT_NEAR(signedVolume(m.mesh), 8.0, 1e-9);
    EXPECT_TRUE(stripTriangles(m.strip) == listTriangles(m.mesh));
}

TEST_F(MeshTools, ConverterRefusesWhatItCannotWrite) {
    // 65537 vertices are one more than 16-bit indices can tell apart.
    std::string tooMany;
    for (int i = 0; i < 65537; ++i) tooMany += "v " + std::to_string(i) + " 0 " + std::to_string(i % 7) + "\n";
    tooMany += "f 1 2 3\n";
    struct Case {
        const char* what;
        std::string obj;
    };
    // OBJ counts vertices from 1, so index 0 names none. With three vertices -3 is the first,
    // which puts -4 before it and 4 past the end.
    const Case cases[] = {
        {"more vertices than the strip reaches", tooMany},
        {"face past the vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"},
        {"relative index before the first vertex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -4\n"},
        {"index 0", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
        {"no faces", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"},
        {"vertex with two numbers", "v 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"all at one point", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(dir / "bad.obj", c.obj);
        EXPECT_EQ(run(kTools + "obj_to_mesh '" + (dir / "bad.obj").string() + "' '" +
                      (dir / "bad").string() + "'"),
                  1 << 8);  // exit code 1
        // A refusal must leave neither file behind. The cases share one output name, so a leftover
        // would fail the later cases too.
        EXPECT_FALSE(fs::exists(dir / "bad.cnd"));
        EXPECT_FALSE(fs::exists(dir / "bad.strip"));
    }
}

}  // namespace
