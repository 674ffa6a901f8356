// The file parsers and the reading of both files on small files: well-formed
// meshes come out as written, damaged ones are refused with a message
// naming the file, before anything is sized by their counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/geometry/mesh_files.h"
#include "framework/geometry/mesh_prepare.h"
#include "unit/mesh_checks.h"
#include "unit/mesh_fixture.h"

namespace {

// ---- parsers ------------------------------------------------------------

struct DamagedCase {
    // Goes into SCOPED_TRACE, so a failure inside the loop says which row it came from.
    const char* what;
    Bytes bytes;
    // Compared with the whole message, so rewording a parser message means editing these rows. The
    // text carries no file name: the parsers get bytes, and loadMeshFiles puts the path in front.
    const char* error;
};

// The rows also fix the order of checks. Counts are held against their bounds before the length is
// computed, so a huge count is reported as such and not as a short file. With valid counts the
// length is 8 + 12 x V + 12 x T: for 3 vertices and 1 triangle, 8 + 36 + 12 = 56.
TEST(MeshParse, DamagedCndFilesAreRefusedWithWhatIsWrong) {
    const float nan = std::nanf("");
    // The builder calls return a reference to the temporary Bytes, which lives until the end of
    // the full expression. Each row copies it in time because the bytes member is a value; as a
    // reference it would dangle.
    const DamagedCase cases[] = {
        {"empty", Bytes(), "it is 0 bytes long, too short for its 8-byte header"},
        {"header cut", Bytes().u32(3).u16(1), "it is 6 bytes long, too short for its 8-byte header"},
        {"last index cut", smallCnd().cut(1),
         "3 vertices and 1 triangles need 56 bytes, but the file has 55"},
        // 12 x V wraps to 0 in 32 bits.
        {"vertex count overflow", Bytes().u32(0x40000000).u32(0),
         "it claims 1073741824 vertices, more than the 1048576 a mesh may have"},
        // 12 x V + 12 x T wraps to 8 in 32 bits, exactly what this file holds past the header.
        {"wrapping sum", Bytes().u32(0x15555556).u32(0).u32(0).u32(0),
         "it claims 357913942 vertices, more than the 1048576 a mesh may have"},
        {"largest counts", Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF),
         "it claims 4294967295 vertices and 4294967295 triangles, more than the 1048576 and 2097152 a mesh may have"},
        {"one vertex past the bound", Bytes().u32(kMaxMeshVertices + 1).u32(0),
         "it claims 1048577 vertices, more than the 1048576 a mesh may have"},
        {"one triangle past the bound", Bytes().u32(3).u32(kMaxMeshTriangles + 1),
         "it claims 2097153 triangles, more than the 2097152 a mesh may have"},
        {"both counts past the bounds", Bytes().u32(kMaxMeshVertices + 1).u32(kMaxMeshTriangles + 1),
         "it claims 1048577 vertices and 2097153 triangles, more than the 1048576 and 2097152 a mesh may have"},
        {"many vertices, triangles at the bound", Bytes().u32(0x80000000).u32(kMaxMeshTriangles),
         "it claims 2147483648 vertices, more than the 1048576 a mesh may have"},
        {"vertices at the bound, many triangles", Bytes().u32(kMaxMeshVertices).u32(0xFFFFFFFF),
         "it claims 4294967295 triangles, more than the 2097152 a mesh may have"},
        // At the bounds the header is believed, and the length is what is wrong.
        {"counts at the bounds", Bytes().u32(kMaxMeshVertices).u32(kMaxMeshTriangles),
         "1048576 vertices and 2097152 triangles need 37748744 bytes, but the file has 8"},
        {"index equal to V", Bytes().u32(3).u32(2).vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0)
                                 .triangle(0, 1, 2).triangle(2, 3, 0),
         "triangle 1 uses vertex 3 of 3"},
        {"index -1", Bytes().u32(3).u32(1).vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0)
                         .triangle(0, 0xFFFFFFFF, 2),
         "triangle 0 uses vertex 4294967295 of 3"},
        {"triangles without vertices", Bytes().u32(0).u32(1).triangle(0, 0, 0),
         "triangle 0 uses vertex 0 of 0"},
        {"NaN position", Bytes().u32(2).u32(0).vertex(0, 0, 0).vertex(1, nan, 0),
         "vertex 1 has a position that is not a finite number"},
        {"infinite position", Bytes().u32(1).u32(0).vertex(INFINITY, 0, 0),
         "vertex 0 has a position that is not a finite number"},
        {"all at one point", Bytes().u32(3).u32(1).vertex(1, 2, 3).vertex(1, 2, 3).vertex(1, 2, 3)
                                 .triangle(0, 1, 2),
         "all its 3 vertices lie at one point"},
        {"too large to scale", Bytes().u32(2).u32(0).vertex(-3e38f, 0, 0).vertex(3e38f, 0, 0),
         "its size inf cannot be scaled to the view"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh m;
        // A marker no row's header contains, so a parser that stored its counts before finishing
        // its checks would be caught below.
        m.vertexCount = 77;
        std::string error;
        // For the empty row the data pointer must not be dereferenced, so the parser has to look
        // at the size before it reads the header.
        EXPECT_FALSE(parseCndBytes(c.bytes.data.data(), c.bytes.data.size(), m, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(m.vertexCount, 77u);  // untouched
        // Positions must not be left behind even when the fault shows up after the vertices, as
        // with a bad triangle index.
        EXPECT_TRUE(m.positions.empty());
    }
}

TEST(MeshParse, WellFormedCndIsReadAsWrittenAndTrailingBytesIgnored) {
    Bytes b = smallCnd();
    // Makes the file 60 bytes where the counts need 56. The needed length is a minimum: one byte
    // less is refused, more is accepted.
    b.u32(0xDEADBEEF);
    Mesh m;
    std::string error;
    ASSERT_TRUE(parseCndBytes(b.data.data(), b.data.size(), m, error)) << error;
    EXPECT_EQ(m.vertexCount, 3u);
    EXPECT_EQ(m.triangleCount, 1u);
    // Tolerance 0 asks for the exact value. Parsing does not fit the mesh to the view: x stays 2
    // here, while loadMeshFiles turns the same vertex into 2.25.
    expectVector(m.positions[1], {2, 0, 0}, 0.0f);
    EXPECT_EQ(m.triangles[0].indices[2], 2u);
}

// A strip file needs 4 + 2 x N bytes, so 3 indices take 10. As with the .cnd parser, the bound on
// the count is tested before the length.
TEST(MeshParse, DamagedStripFilesAreRefusedWithWhatIsWrong) {
    const DamagedCase cases[] = {
        {"empty", Bytes(), "it is 0 bytes long, too short for its 4-byte header"},
        {"header cut", Bytes().u16(2), "it is 2 bytes long, too short for its 4-byte header"},
        {"index cut", Bytes().u32(3).u16(0).u16(1).u16(2).cut(1),
         "3 strip indices need 10 bytes, but the file has 9"},
        // 2 x N wraps to 0 in 32 bits.
        {"count overflow", Bytes().u32(0x80000000),
         "it claims 2147483648 strip indices, more than the 8388608 a mesh may have"},
        {"one index past the bound", Bytes().u32(kMaxStripIndices + 1),
         "it claims 8388609 strip indices, more than the 8388608 a mesh may have"},
        {"count at the bound", Bytes().u32(kMaxStripIndices),
         "8388608 strip indices need 16777220 bytes, but the file has 4"},
        {"index equal to V", Bytes().u32(3).u16(0).u16(3).u16(1), "strip index 1 uses vertex 3 of 3"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker again: a refused strip must leave the caller's indices as they were, even when
        // the bad index comes after a good one.
        std::vector<uint32_t> indices = {9};
        std::string error;
        // The strip file holds no vertex count of its own, so the caller passes it. With 3
        // vertices the valid indices are 0 to 2.
        EXPECT_FALSE(parseStripBytes(c.bytes.data.data(), c.bytes.data.size(), 3, indices, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(indices, std::vector<uint32_t>{9});
    }
}

// Read as signed 16-bit values, 0xFFFF and 0x8000 would become -1 and -32768 and widen to huge
// 32-bit indices. They must come out as 65535 and 32768.
TEST(MeshParse, StripIndicesAreZeroExtended) {
    const Bytes b = Bytes().u32(3).u16(0xFFFF).u16(0x8000).u16(0);
    std::vector<uint32_t> indices;
    std::string error;
    // 65536 is the smallest vertex count for which index 65535 is in range, so the range check
    // cannot reject the largest 16-bit index.
    ASSERT_TRUE(parseStripBytes(b.data.data(), b.data.size(), 65536, indices, error)) << error;
    EXPECT_EQ(indices, (std::vector<uint32_t>{65535, 32768, 0}));
}

// ---- files and the loader --------------------------------------------------

TEST_F(MeshFiles, ReaderStopsWhereTheHeaderSaysAndGrowsOnlyWithTheFile) {
    // Claims 38 MB, the most a mesh may have; holds 20 bytes.
    const std::string path = write("huge.cnd", Bytes().u32(kMaxMeshVertices).u32(kMaxMeshTriangles).u32(1).u32(2).u32(3));
    // The same vector serves the reads below, so the sizes also show that each read replaces the
    // earlier contents and does not append.
    std::vector<uint8_t> bytes;
    // A file shorter than its header claims still counts as completely read. Finding that bytes
    // are missing is left to the parser, which can name both lengths.
    ASSERT_EQ(readMeshFile(path.c_str(), MeshFileKind::cnd, bytes), MeshFileRead::complete);
    EXPECT_EQ(bytes.size(), 20u);
    // Reserving room from the header's counts would ask for 37748744 bytes and fail this limit of
    // 1 MiB.
    EXPECT_LT(bytes.capacity(), size_t(1) << 20);

    // Claims 103 GB: past the bounds nothing beyond the header is read.
    const std::string absurd = write("absurd.cnd", Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(1).u32(2).u32(3));
    ASSERT_EQ(readMeshFile(absurd.c_str(), MeshFileKind::cnd, bytes), MeshFileRead::complete);
    // The 8 header bytes are enough for the parser to refuse the counts.
    EXPECT_EQ(bytes.size(), 8u);

    // The file is 56 + 8 = 64 bytes long, and the read must stop after the 56 that the counts call
    // for.
    Bytes longer = smallCnd();
    longer.u32(1).u32(2);
    const std::string trailing = write("trailing.cnd", longer);
    ASSERT_EQ(readMeshFile(trailing.c_str(), MeshFileKind::cnd, bytes), MeshFileRead::complete);
    EXPECT_EQ(bytes.size(), smallCnd().data.size());

    EXPECT_EQ(readMeshFile((dir / "absent.cnd").c_str(), MeshFileKind::cnd, bytes),
              MeshFileRead::notOpened);
    // A folder opens on Linux but cannot be read.
    EXPECT_NE(readMeshFile(dir.c_str(), MeshFileKind::cnd, bytes), MeshFileRead::complete);
}

TEST_F(MeshFiles, WithoutAStripFileTrianglesAreDrawnFromThenOn) {
    write("m.cnd", smallCnd());
    // Both loads must use this one Mesh, since useStrips is carried from the first to the second.
    // A fresh Mesh that finds a strip ends with useStrips at 1, as the next test shows.
    Mesh m;
    std::string message;
    // A missing .strip is no error, unlike a missing .cnd, which makes the load fail.
    ASSERT_TRUE(loadMeshFiles(base().c_str(), m, message)) << message;
    EXPECT_EQ(m.useStrips, 0);
    EXPECT_EQ(m.stripIndexCount, 0u);
    EXPECT_TRUE(m.stripIndices.empty());
    EXPECT_EQ(m.triangleIndices, (std::vector<uint32_t>{0, 1, 2}));

    // A later run that finds the strip reads it, but keeps drawing triangles.
    write("m.strip", Bytes().u32(3).u16(0).u16(1).u16(2));
    ASSERT_TRUE(loadMeshFiles(base().c_str(), m, message)) << message;
    EXPECT_EQ(m.useStrips, 0);
    EXPECT_EQ(m.stripIndexCount, 3u);
}

TEST_F(MeshFiles, AStripFileIsReadInFull) {
    write("m.cnd", smallCnd());
    // The repeated last index makes a triangle without area. It must be kept as written, neither
    // refused nor dropped.
    write("m.strip", Bytes().u32(4).u16(0).u16(1).u16(2).u16(2));
    Mesh m;
    std::string message;
    ASSERT_TRUE(loadMeshFiles(base().c_str(), m, message)) << message;
    EXPECT_EQ(m.useStrips, 1);
    EXPECT_EQ(m.stripIndexCount, 4u);
    EXPECT_EQ(m.stripIndices, (std::vector<uint32_t>{0, 1, 2, 2}));
    // Fitted: the largest side is 4.5, centred.
    expectVector(m.positions[0], {-2.25f, -2.25f, 0});
    // Sides of 2, 2 and 0 give the scale 4.5 / 2 = 2.25 about the centre (1, 1, 0), so (2, 0, 0)
    // becomes ((2 - 1) x 2.25, (0 - 1) x 2.25, 0).
    expectVector(m.positions[1], {2.25f, -2.25f, 0});
}

TEST_F(MeshFiles, ReloadingReplacesTheArraysRatherThanGrowingThem) {
    write("m.cnd", smallCnd());
    write("m.strip", Bytes().u32(3).u16(0).u16(1).u16(2));
    Mesh m;
    std::string message;
    ASSERT_TRUE(loadMeshFiles(base().c_str(), m, message));
    // A copy, not a reference: the reloads below overwrite m, and a reference would compare m with
    // itself.
    const Mesh first = m;
    for (int run = 0; run < 3; ++run) ASSERT_TRUE(loadMeshFiles(base().c_str(), m, message));
    EXPECT_EQ(m.positions.size(), first.positions.size());
    EXPECT_EQ(m.normals.size(), 3u);
    // Two floats per vertex in one flat array, s before t.
    EXPECT_EQ(m.texCoords.size(), 6u);
    EXPECT_EQ(m.triangles.size(), 1u);
    EXPECT_EQ(m.triangleIndices, first.triangleIndices);
    EXPECT_EQ(m.stripIndices, first.stripIndices);
    expectVector(m.positions[2], first.positions[2]);
}

TEST_F(MeshFiles, TheLoaderFitsThePositionsOnceMore) {
    // Positions whose second fitting moves some x by rounding.
    write("m.cnd", Bytes().u32(3).u32(0).vertex(-9.2189045f, -4.53900051f, -6.60339165f)
                       .vertex(-8.81513596f, 7.56284904f, 3.41056061f)
                       .vertex(-8.03306293f, 1.86131001f, -1.57784748f));
    Mesh once;
    std::string message;
    ASSERT_TRUE(readCndInto((dir / "m.cnd").c_str(), once, message)) << message;
    std::vector<Vector3> twice = once.positions;
    fitMeshToView(twice.data(), 3);
    // Guards the test itself. If a further fitting left these positions bit for bit alike, the
    // last comparison would also pass for a loader that left it out.
    ASSERT_NE(std::memcmp(twice.data(), once.positions.data(), sizeof(Vector3) * 3), 0);

    Mesh loaded;
    ASSERT_TRUE(loadMeshFiles(base().c_str(), loaded, message)) << message;
    // Compared bitwise because the difference is of rounding size, which the default tolerance of
    // expectVector could hide.
    EXPECT_EQ(std::memcmp(loaded.positions.data(), twice.data(), sizeof(Vector3) * 3), 0);
}

struct LoaderCase {
    const char* what;
    // Tells an absent file from an empty one: when false, cnd is ignored and no file is written.
    bool writeCnd;
    Bytes cnd;
    bool writeStrip;
    Bytes strip;
    std::string messageAfterDir;  // the message with the folder path cut off its front
};

TEST_F(MeshFiles, DamagedFilesGiveAMessageNamingTheFile) {
    // The last two rows get past the parser, their positions being finite and their size scalable,
    // and fail in preparation. Edges of 2e19 give a cross product of 4e38, above the largest
    // float, 3.40e38.
    const LoaderCase cases[] = {
        {"no cnd", false, {}, false, {}, "m.cnd.\nprogram will exit..."},
        {"short cnd", true, smallCnd().cut(4), false, {},
         "m.cnd is damaged: 3 vertices and 1 triangles need 56 bytes, but the file has 52.\n"
         "program will exit..."},
        {"strip past the vertices", true, smallCnd(), true, Bytes().u32(3).u16(0).u16(1).u16(3),
         "m.strip is damaged: strip index 2 uses vertex 3 of 3.\nprogram will exit..."},
        {"short strip", true, smallCnd(), true, Bytes().u32(3).u16(0).u16(1),
         "m.strip is damaged: 3 strip indices need 10 bytes, but the file has 8.\nprogram will exit..."},
        // Finite positions whose preparation overflows single precision.
        {"centre past the largest float", true,
         Bytes().u32(3).u32(1).vertex(3.3e38f, 0, 0).vertex(3.4e38f, 1, 0).vertex(3.35e38f, 0, 1)
             .triangle(0, 1, 2),
         false, {},
         "m.cnd is damaged: its prepared position of vertex 0 overflows single precision.\n"
         "program will exit..."},
        {"edges of 2e19", true,
         Bytes().u32(4).u32(1).vertex(0, 0, 0).vertex(2e19f, 0, 0).vertex(0, 2e19f, 0).vertex(1, 1, 1)
             .triangle(1, 2, 0),
         false, {},
         "m.cnd is damaged: its prepared normal of vertex 0 overflows single precision.\n"
         "program will exit..."},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one folder, so a strip left by one would be read by the next. Removing a
        // file that does not exist is not an error.
        fs::remove(dir / "m.cnd");
        fs::remove(dir / "m.strip");
        if (c.writeCnd) write("m.cnd", c.cnd);
        if (c.writeStrip) write("m.strip", c.strip);
        Mesh m;
        std::string message;
        EXPECT_FALSE(loadMeshFiles(base().c_str(), m, message));
        // An absent file and a damaged one are worded differently. Both strip rows have a
        // well-formed .cnd, so this flag is enough to choose.
        const std::string prefix = c.writeCnd ? "mesh file " : "cannot read mesh file ";
        // Appending an empty name to the folder adds the separator, so the rows can start directly
        // with the file name.
        EXPECT_EQ(message, prefix + (dir / "").string() + c.messageAfterDir);
    }
}

// One right-angled triangle with legs e: every vertex sums the face normal
// (0, 0, e^2), whose squared length e^4 a float holds as a normal number only
// between FLT_MIN (1.18e-38, legs of 3.29e-10) and FLT_MAX (3.40e38, legs of
// 4.29e9). Outside, normalising would give zero or the wrong length.
TEST_F(MeshFiles, NormalsOfHugeAndTinyMeshesAreUnitOrTheMeshIsRefused) {
    const std::string overflow =
        "m.cnd is damaged: its prepared normal of vertex 0 overflows single precision.\n"
        "program will exit...";
    const std::string underflow =
        "m.cnd is damaged: its prepared normal of vertex 0 underflows single precision.\n"
        "program will exit...";
    struct Case {
        float leg;
        std::string messageAfterDir;  // "" when the mesh loads
    };
    // The legs count as written in the file: normals are taken before fitting, which would bring
    // each leg to 4.5. The rows nearest the limits give e^4 = 3.11e38 (loads) and 3.75e38
    // (overflow), then 1.34e-38 (loads) and 1.05e-38 (underflow). At 1e-16 the square is zero
    // outright, with the same message.
    const Case cases[] = {
        {1.0f, ""},
        {4.2e9f, ""},
        {4.4e9f, overflow},
        {1e12f, overflow},
        {1e18f, overflow},
        {3.4e-10f, ""},
        {3.2e-10f, underflow},
        {1e-11f, underflow},
        {1e-16f, underflow},
        {1e-20f, underflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leg);
        // Opening for output truncates, so each round replaces the previous mesh without removing
        // it first.
        write("m.cnd", Bytes().u32(3).u32(1).vertex(0, 0, 0).vertex(c.leg, 0, 0).vertex(0, c.leg, 0)
                           .triangle(0, 1, 2));
        Mesh m;
        std::string message;
        const bool loaded = loadMeshFiles(base().c_str(), m, message);
        if (c.messageAfterDir.empty()) {
            ASSERT_TRUE(loaded) << message;
            for (const Vector3& n : m.normals) expectVector(n, {0.0f, 0.0f, 1.0f});
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(message, "mesh file " + (dir / "").string() + c.messageAfterDir);
        }
    }
}

TEST_F(MeshFiles, ABasePathTooLongForTheNameBufferIsReported) {
    write("m.cnd", smallCnd());
    // "<base>.strip" must fit 511 characters.
    const std::string prefix = base("m") + "/";
    // 505 characters plus the 6 of ".strip" make exactly 511. The prefix itself must not exceed
    // 505, because the subtraction is unsigned.
    const std::string fits = prefix + std::string(505 - prefix.size(), 'a');
    const std::string tooLong = fits + "a";
    std::string message;
    Mesh m;
    // Fails for want of the file, which shows that this name passed the length check.
    EXPECT_FALSE(loadMeshFiles(fits.c_str(), m, message));
    EXPECT_EQ(message, "cannot read mesh file " + fits + ".cnd.\nprogram will exit...");
    // Now 506 + 6 = 512. The length is checked before the .cnd is tried: that name, at 510, would
    // still fit, yet the message is about the .strip name.
    EXPECT_FALSE(loadMeshFiles(tooLong.c_str(), m, message));
    EXPECT_EQ(message, "mesh file name " + tooLong +
                           ".strip is too long (at most 511 characters).\nprogram will exit...");
}

}  // namespace
