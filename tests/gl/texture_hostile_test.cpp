// Every picture of the BMP corpus and every hostile picture through
// Texture::loadBmp on the real driver: each ends in the loader's box or in
// an uploaded texture, never in the driver's mipmap building falling over.
// The decoder's fuzzing stops short of the upload, where sizes the decoder
// accepts can still be more than the driver takes.
#include "framework/resources/texture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "framework/gl/gl_api.h"
#include "framework/resources/dib_image.h"
#include "support/hostile_files.h"
#include "support/scratch_folder.h"
#include "unit/dib_fixture.h"

namespace fs = std::filesystem;

namespace {

GLint largestSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

struct Outcome {
    bool loaded = false;
    std::string box;   // what the loader's box said, "" for none
    GLint levelWidth = 0;
    GLint levelHeight = 0;
};

Outcome load(const std::string& path) {
    setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    Texture texture;
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.loaded = texture.loadBmp(path.c_str());
    const std::string all = testing::internal::GetCapturedStderr();
    const size_t first = all.find("[Error] ");
    if (first != std::string::npos) outcome.box = all.substr(first);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &outcome.levelWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &outcome.levelHeight);
    texture.release();
    return outcome;
}

std::string boxFor(DibStatus status, const std::string& path) {
    char text[1024];
    formatDibMessage(status, path.c_str(), text, sizeof text);
    return std::string("[Error] ") + text + "\n";
}

// Uploaded with a level 0 of the given size, or refused with the box.
void expectUpload(const Outcome& o, GLint width, GLint height) {
    EXPECT_TRUE(o.loaded);
    EXPECT_EQ(o.box, "");
    EXPECT_EQ(o.levelWidth, width);
    EXPECT_EQ(o.levelHeight, height);
}

void expectBox(const Outcome& o, const std::string& box) {
    EXPECT_FALSE(o.loaded);
    EXPECT_EQ(o.box, box);
    EXPECT_EQ(o.levelWidth, 0);
}

class HostilePictures : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
    ScratchFolder scratch;
};

TEST_F(HostilePictures, EveryCorpusFileGivesTheDecodersVerdictAndUploadsWhatItAccepts) {
    const GLint side = largestSide();
    int files = 0;
    for (const char* folder : {"b", "g", "q"}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VELMORA_BMPSUITE) / folder)) {
            const std::string path = entry.path().string();
            SCOPED_TRACE(path);
            DibImage* image = nullptr;
            const DibStatus status = readDibFile(path.c_str(), &image);
            const Outcome o = load(path);
            if (status != DibStatus::ok) {
                expectBox(o, boxFor(status, path));
            } else if (image->width > side || image->height > side) {
                expectBox(o, boxFor(DibStatus::outOfMemory, path));
            } else {
                EXPECT_TRUE(o.loaded);
                EXPECT_EQ(o.box, "");
                EXPECT_GT(o.levelWidth, 0);
                EXPECT_GT(o.levelHeight, 0);
            }
            freeDibImage(image);
            ++files;
        }
    }
    EXPECT_GT(files, 50);
}

TEST_F(HostilePictures, ClaimedSizesEndInTheBoxOrAnUploadTheDriverTakes) {
    const GLint side = largestSide();
    ASSERT_GE(side, 4096);
    const std::string outOfMemory = "[Error] Out of memory.\n";
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        std::string box;  // "" when uploaded
        GLint levelWidth;
        GLint levelHeight;
    };
    const Case cases[] = {
        {"1 x 70,000,000", 1, 70000000, outOfMemory, 0, 0},
        {"67,108,864 x 1", 67108864, 1, outOfMemory, 0, 0},
        {"one row longer than the driver takes", 1, side + 1, outOfMemory, 0, 0},
        {"one column wider than the driver takes", side + 1, 1, outOfMemory, 0, 0},
        {"as tall as the driver takes", 1, side, "", 1, side},
        {"as wide as the driver takes", side, 1, "", side, 1},
        {"the largest picture accepted", 4096, 4096, "", 4096, 4096},
        // GLU rounds each side to the nearest power of two, here up.
        {"3072 x 3072", 3072, 3072, "", 4096, 4096},
        {"one column past the largest", 4097, 4096, outOfMemory, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch.file("claimed.bmp");
        ASSERT_TRUE(hostile::writeBytes(path, hostile::rlePicture(c.width, c.height)));
        const Outcome o = load(path);
        if (c.box.empty()) {
            expectUpload(o, c.levelWidth, c.levelHeight);
        } else {
            expectBox(o, c.box);
        }
    }
}

// An uncompressed picture holds every pixel in its file, so its size is
// bounded by the file alone: larger than any run-length claim we take, it
// loads wherever each side is within the driver's.
TEST_F(HostilePictures, UncompressedPicturesLoadAtAnySizeTheirFileHolds) {
    ASSERT_GE(largestSide(), 5000);
    const std::string conversionError = "[Error] Image file conversion error.\n";
    const std::string outOfMemory = "[Error] Out of memory.\n";
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        uint64_t heldRows;  // rows of pixels the file holds
        std::string box;    // "" when uploaded
        GLint levelWidth;
        GLint levelHeight;
    };
    const Case cases[] = {
        // GLU rounds each side to the nearest power of two: 5000 down, 4000 up.
        {"5000 x 4000", 5000, 4000, 4000, "", 4096, 4096},
        // Claims the file does not hold: damaged within the bound that
        // run-length claims meet, too large to hold past it.
        {"4096 x 4096 short of its last row", 4096, 4096, 4095, conversionError, 0, 0},
        {"5000 x 4000 short of its last row", 5000, 4000, 3999, outOfMemory, 0, 0},
        {"100,000 x 100,000 with one row", 100000, 100000, 1, outOfMemory, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFixture f;
        f.width = c.width;
        f.height = c.height;
        f.bitCount = 1;
        f.palette = {0x000000, 0xFFFFFF};
        f.pixels.assign(size_t((uint64_t(c.width) + 31) / 32 * 4 * c.heldRows), 0);
        const std::string path = scratch.file("uncompressed.bmp");
        ASSERT_TRUE(hostile::writeBytes(path, buildBmp(f)));
        const Outcome o = load(path);
        if (c.box.empty()) {
            expectUpload(o, c.levelWidth, c.levelHeight);
        } else {
            expectBox(o, c.box);
        }
    }
}

TEST_F(HostilePictures, FilesThatAreNoPictureOrMostlyNothingEndInTheBoxOrTheUpload) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        bool uploaded;  // else the open-failure box naming the path
    };
    const Case cases[] = {
        {"8 x 8 followed by 2 GB of nothing",
         [](const std::string& p) { return hostile::writeSparse(p, hostile::smallPicture(), uint64_t(2) << 30); },
         true},
        {"8 x 8 whose pixels lie past 3 GB",
         [](const std::string& p) { return hostile::writePictureAtOffset(p, 3u << 30); }, true},
        {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch.file("file.bmp");
        fs::remove_all(path);
        ASSERT_TRUE(c.make(path));
        const Outcome o = load(path);
        if (c.uploaded) {
            expectUpload(o, 8, 8);
        } else {
            expectBox(o, boxFor(DibStatus::openFailed, path));
        }
    }

    const std::string fifoPath = scratch.file("fifo.bmp");
    hostile::BaitedFifo fifo(fifoPath, hostile::smallPicture());
    ASSERT_TRUE(fifo.made());
    expectBox(load(fifoPath), boxFor(DibStatus::openFailed, fifoPath));
    EXPECT_FALSE(fifo.taken());
}

}  // namespace
