// The loaders' message boxes: what a damaged or missing picture or mesh
// shows, through the platform's message box (echoed on standard error).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/geometry/mesh_load.h"
#include "framework/resources/dib_load.h"
#include "unit/dib_fixture.h"
#include "unit/mesh_fixture.h"

namespace {

// TempDir already ends with a separator, so the name is simply added.
std::string tempPath(const char* name) {
    return testing::TempDir() + name;
}

// ASSERT_NE needs a function that returns void, and on failure it leaves only this helper; the
// calling test goes on with the failure recorded.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector may have no data pointer to pass on. The file is still made, with a length
    // of 0.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// What the message boxes echoed on standard error, from the first box on
// (the display layer may log its own lines before it).
std::string boxesShownBy(const char* path, DibImage** image) {
    // Has to come before the load, as the boxes are read from standard error. An empty result
    // means that no box was shown, whether or not a picture came back through image.
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    testing::internal::CaptureStderr();
    *image = loadDibImage(path);
    const std::string all = testing::internal::GetCapturedStderr();
    const size_t first = all.find("[Error] ");
    return first == std::string::npos ? std::string() : all.substr(first);
}

}  // namespace

TEST(DibFile, UnreadableFilesNameThePath) {
    const std::string empty = tempPath("velmora_empty.bmp");
    writeFile(empty, {});
    const std::string missing = tempPath("velmora_no_such_file.bmp");
    // An earlier run could have left a file of this name, and the case depends on there being
    // none.
    std::remove(missing.c_str());
    // At 304 characters the name is longer than the 255 that common file systems allow, so opening
    // it fails. The message still has to carry the path in full.
    const std::string longMissing = tempPath(std::string(300, 'x').append(".bmp").c_str());
    for (const std::string& path : {empty, missing, testing::TempDir(), longMissing}) {
        DibImage* image = nullptr;
        // The file is read twice: first through the function that only returns a status, then
        // through the one that also shows the box, and neither may hand back an image.
        EXPECT_EQ(readDibFile(path.c_str(), &image), DibStatus::openFailed) << path;
        EXPECT_EQ(image, nullptr);
        const std::string shown = boxesShownBy(path.c_str(), &image);
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(shown, "[Error] Failed to open DIB file " + path + ".\n\n");
    }
}

TEST(DibFile, ReadsAndDecodesAFileWithoutABox) {
    BmpFixture f;
    f.width = 2;
    // One row of two pixels, stored as blue, green, red. Its 6 bytes are filled up with two zeros
    // because rows in a BMP file are padded to a multiple of 4.
    f.pixels = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    const std::string path = tempPath("velmora_good.bmp");
    writeFile(path, buildBmp(f));
    DibImage* image = nullptr;
    const std::string shown = boxesShownBy(path.c_str(), &image);
    EXPECT_EQ(shown, "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    // Decoding swaps the order to red, green, blue, so 10 20 30 becomes 30 20 10, and the padding
    // is left out.
    EXPECT_EQ(std::vector<unsigned char>(image->pixels, image->pixels + 6),
              (std::vector<unsigned char>{0x30, 0x20, 0x10, 0x60, 0x50, 0x40}));
    freeDibImage(image);
}

TEST(DibFile, DecodeFailuresShowTheirMessage) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        int32_t width;
        const char* shown;
    };
    // Each case spoils one thing in an otherwise small file: a header size that is not supported,
    // a negative width, and a size of 100000 x 100000, whose 10,000,000,000 pixels do not even fit
    // in a 32-bit count.
    const Case cases[] = {
        {"velmora_v5.bmp", 124, 1, "[Error] Unknown DIB file format.\n"},
        {"velmora_badwidth.bmp", 40, -1, "[Error] Image file conversion error.\n"},
        {"velmora_huge.bmp", 40, 100000, "[Error] Out of memory.\n"},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.headerSize = c.headerSize;
        f.width = c.width;
        f.height = c.width == 100000 ? 100000 : 1;
        // One pixel and a padding byte, a full row for width 1. The huge picture gets the same 4
        // bytes, yet is refused for its size.
        f.pixels = {1, 2, 3, 0};
        const std::string path = tempPath(c.name);
        writeFile(path, buildBmp(f));
        DibImage* image = nullptr;
        EXPECT_EQ(boxesShownBy(path.c_str(), &image), c.shown) << c.name;
        EXPECT_EQ(image, nullptr);
    }
}

namespace {

using MeshFilesDeathTest = MeshFiles;

TEST_F(MeshFilesDeathTest, DamagedFilesEndTheProgramWithCode1AfterTheBox) {
    // In this style each EXPECT_EXIT starts the test program again and runs this test from its
    // beginning up to that statement, so the files written above it are written again in the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three vertices allow the indices 0 to 2, so the 7 is out of range.
    write("bad.cnd", Bytes().u32(3).u32(1).vertex(0, 0, 0).vertex(1, 0, 0).vertex(0, 1, 0).triangle(0, 1, 7));
    write("short.cnd", Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF));
    write("ok.cnd", smallCnd());
    // Two indices need 4 + 2 * 2 = 8 bytes, but the file ends after one, at 6.
    write("ok.strip", Bytes().u32(2).u16(0));
    write("flat.cnd", Bytes().u32(2).u32(0).vertex(4, 4, 4).vertex(4, 4, 4));

    // readCndFile takes the full file name, while loadMesh below takes the name without its ending
    // and finds both files from it. The patterns are matched against the child's standard error.
    EXPECT_EXIT(readCndFile((dir / "bad.cnd").c_str()), testing::ExitedWithCode(1),
                "\\[\\[error\\]\\] mesh file .*bad\\.cnd is damaged: triangle 0 uses vertex 7 of 3\\.");
    EXPECT_EXIT(loadMesh(base("short").c_str()), testing::ExitedWithCode(1),
                "\\[\\[error\\]\\] mesh file .*short\\.cnd is damaged: it claims 4294967295 vertices");
    EXPECT_EXIT(loadMesh(base("missing").c_str()), testing::ExitedWithCode(1),
                "\\[\\[error\\]\\] cannot read mesh file .*missing\\.cnd\\.");
    EXPECT_EXIT(loadMesh(base("ok").c_str()), testing::ExitedWithCode(1),
                "\\[\\[error\\]\\] mesh file .*ok\\.strip is damaged: 2 strip indices need 8 bytes");
    EXPECT_EXIT(loadMesh(base("flat").c_str()), testing::ExitedWithCode(1),
                "mesh file .*flat\\.cnd is damaged: all its 2 vertices lie at one point");
    // Each coordinate fits in a float, whose largest value is about 3.4e38, but the cross product
    // of the two edges is 3e19 * 3e19 = 9e38 and does not. The damage therefore shows only once
    // normals are computed, not when the file is read.
    write("huge.cnd", Bytes().u32(3).u32(1).vertex(0, 0, 0).vertex(3e19f, 0, 0).vertex(0, 3e19f, 0)
                          .triangle(0, 1, 2));
    EXPECT_EXIT(loadMesh(base("huge").c_str()), testing::ExitedWithCode(1),
                "\\[\\[error\\]\\] mesh file .*huge\\.cnd is damaged: its prepared normal of vertex 0 "
                "overflows single precision\\.");
}

}  // namespace
