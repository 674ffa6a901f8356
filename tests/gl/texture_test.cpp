// Texture against Mesa: names, bindings, parameters, and what the upload
// leaves in the texture and in the pixel-store state.
#include "framework/resources/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/gl/gl_api.h"
#include "framework/resources/dib_image.h"
#include "support/texture_name.h"
#include "unit/dib_fixture.h"

namespace {

// The start value of -1 matters: if the query writes nothing, the result is 0xFFFFFFFF and not 0,
// which would read as "no texture bound".
GLuint boundTexture() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return GLuint(name);
}

// Writes into the test temp folder and replaces a file of the same name, so cases that share a
// name must load it before the next write. A failed open is recorded as a test failure, but the
// path is still returned.
std::string writeBmp(const char* name, const BmpFixture& fixture) {
    const std::string path = testing::TempDir() + name;
    const std::vector<unsigned char> bytes = buildBmp(fixture);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// A 24-bit picture whose every byte differs from its neighbours.
BmpFixture patterned(int32_t width, int32_t height, unsigned seed) {
    BmpFixture f;
    f.width = width;
    f.height = height;
    // BMP rows are padded to a multiple of 4 bytes: a width of 1 gives 3 bytes and a stride of 4,
    // a width of 2 gives 6 and 8, a width of 4 gives 12 and 12. The padding stays 0.
    const int stride = (width * 3 + 3) / 4 * 4;
    f.pixels.assign(size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i) {
            // The sum wraps modulo 256 in the cast. With seed 1, row 0 starts 1, 12 and row 1
            // starts at 38, so a row read from the wrong offset shows. The seed shifts the whole
            // picture, which keeps files of one size apart.
            f.pixels[y * stride + i] = static_cast<unsigned char>(seed + 37 * y + 11 * i + (i * i) / 5);
        }
    }
    return f;
}

// The reference for the upload checks: the file goes through the decoder alone, without GL. When
// decoding fails the result is empty and the two sizes keep what the caller put in them.
std::vector<unsigned char> decodedPixels(const std::string& path, int32_t* width, int32_t* height) {
    DibImage* image = nullptr;
    EXPECT_EQ(int(readDibFile(path.c_str(), &image)), int(DibStatus::ok)) << path;
    if (image == nullptr) return {};
    *width = image->width;
    *height = image->height;
    // Decoded rows lie back to back, 3 bytes a pixel with no padding. They are copied out because
    // the image is freed on the next line.
    std::vector<unsigned char> rgb(image->pixels, image->pixels + size_t(image->width) * image->height * 3);
    freeDibImage(image);
    return rgb;
}

// Reads from whatever is bound to GL_TEXTURE_2D, so the caller must have the wanted texture bound.
std::vector<unsigned char> levelPixels(GLint level, GLint* width, GLint* height) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, height);
    std::vector<unsigned char> rgb(size_t(*width) * *height * 3);
    // The buffer has no room for row padding. With the default alignment of 4, a level 1 wide and
    // 2 high would write its second row at byte 4 and end at byte 7 of a 6-byte buffer. Afterwards
    // the alignment is set to the GL default, not to what the caller had.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return rgb;
}

struct PixelStore {
    GLenum name;
    GLint value;
};

// The entries come in a fixed order, so two snapshots can be compared index by index.
std::vector<PixelStore> pixelStoreState() {
    std::vector<PixelStore> state = {
        {GL_UNPACK_ALIGNMENT, 0}, {GL_UNPACK_ROW_LENGTH, 0}, {GL_UNPACK_SKIP_ROWS, 0},
        {GL_UNPACK_SKIP_PIXELS, 0}, {GL_UNPACK_SWAP_BYTES, 0}, {GL_UNPACK_LSB_FIRST, 0},
        {GL_PACK_ALIGNMENT, 0}, {GL_PACK_ROW_LENGTH, 0}, {GL_PACK_SKIP_ROWS, 0},
        {GL_PACK_SKIP_PIXELS, 0}, {GL_PACK_SWAP_BYTES, 0}, {GL_PACK_LSB_FIRST, 0},
    };
    for (PixelStore& entry : state) glGetIntegerv(entry.name, &entry.value);
    return state;
}

// Failed loads show their box; keep it on standard error only.
class TextureTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
        // With nothing bound at the start, a name found bound later was put there by the test
        // itself.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

}  // namespace

TEST_F(TextureTest, NewTextureHoldsNothingAndReleaseTouchesNoObject) {
    GLuint other = 0;
    glGenTextures(1, &other);
    // Another object is bound on purpose: a release that deleted or unbound something while
    // holding nothing would show up on it.
    glBindTexture(GL_TEXTURE_2D, other);
    Texture texture;
    EXPECT_EQ(texture.id, 0u);
    texture.release();
    EXPECT_EQ(texture.id, 0u);
    EXPECT_TRUE(glIsTexture(other));
    EXPECT_EQ(boundTexture(), other);
    glDeleteTextures(1, &other);
}

TEST_F(TextureTest, CreateHoldsTheNamePlusOneBoundWithItsFourParameters) {
    Texture texture;
    EXPECT_TRUE(texture.create());
    ASSERT_NE(texture.id, 0u);
    // The id is not itself the GL name, so GL calls go through this conversion. An id of 0 stands
    // for "holds nothing", hence the fatal check before it.
    const GLuint name = glTextureName(texture);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(boundTexture(), name);
    struct Parameter {
        GLenum name;
        GLfloat value;
    };
    const Parameter expected[] = {
        {GL_TEXTURE_WRAP_S, GL_REPEAT},
        {GL_TEXTURE_WRAP_T, GL_REPEAT},
        {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST},
    };
    for (const Parameter& p : expected) {
        // None of the expected values is -1, so a query that writes nothing fails the comparison.
        GLfloat value = -1;
        glGetTexParameterfv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.value) << std::hex << p.name;
    }
    // create() left the texture bound. Without unbinding it first, a bind() that does nothing
    // would pass.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.bind();
    EXPECT_EQ(boundTexture(), name);
    texture.release();
}

TEST_F(TextureTest, ReleaseDeletesOnceAndASecondReleaseDoesNothing) {
    Texture texture;
    texture.create();
    const GLuint name = glTextureName(texture);
    texture.release();
    EXPECT_EQ(texture.id, 0u);
    EXPECT_FALSE(glIsTexture(name));
    // The freed name may be handed out again; a second release must not
    // delete whatever holds it now.
    Texture other;
    other.create();
    texture.release();
    EXPECT_TRUE(glIsTexture(glTextureName(other)));
    other.release();
}

// The old object is gone when its name no longer reaches the old image:
// either the name was freed, or it was handed out again for the new one.
TEST_F(TextureTest, CreateAndLoadReplaceTheHeldObject) {
    Texture texture;
    texture.create();
    const GLuint first = glTextureName(texture);
    texture.create();
    EXPECT_TRUE(glTextureName(texture) == first || !glIsTexture(first));

    // The two pictures differ in size, so the size of level 0 tells which one the texture holds
    // after the second load.
    const std::string small = writeBmp("velmora_tex_small.bmp", patterned(4, 2, 1));
    const std::string large = writeBmp("velmora_tex_large.bmp", patterned(8, 4, 2));
    ASSERT_TRUE(texture.loadBmp(small.c_str()));
    const GLuint loaded = glTextureName(texture);
    ASSERT_TRUE(texture.loadBmp(large.c_str()));
    const GLuint reloaded = glTextureName(texture);
    EXPECT_TRUE(reloaded == loaded || !glIsTexture(loaded));
    glBindTexture(GL_TEXTURE_2D, reloaded);
    GLint width = 0, height = 0;
    levelPixels(0, &width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(texture.width, 8);
    EXPECT_EQ(texture.height, 4);
    texture.release();
}

TEST_F(TextureTest, LevelZeroHoldsTheDecodedPixels) {
    // Both sides are powers of two, so GLU has no need to scale and level 0 can be compared byte
    // for byte with the decoder's output.
    const std::string path = writeBmp("velmora_tex_pot.bmp", patterned(16, 8, 3));
    Texture texture;
    ASSERT_TRUE(texture.loadBmp(path.c_str()));
    EXPECT_EQ(boundTexture(), glTextureName(texture));
    int32_t width = 0, height = 0;
    const std::vector<unsigned char> decoded = decodedPixels(path, &width, &height);
    GLint levelWidth = 0, levelHeight = 0;
    const std::vector<unsigned char> level = levelPixels(0, &levelWidth, &levelHeight);
    EXPECT_EQ(levelWidth, 16);
    EXPECT_EQ(levelHeight, 8);
    EXPECT_EQ(level, decoded);
    // A full chain down to 1 x 1, or the texture is incomplete for the
    // mipmapped minification filter.
    GLint last = 0;
    // Level 4 is the last of the chain: the width goes 16, 8, 4, 2, 1, while the height of 8 is
    // down to 1 at level 3 already.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &last);
    EXPECT_EQ(last, 1);
    texture.release();
}

TEST_F(TextureTest, TwoHundredByHundredIsScaledToPowersOfTwo) {
    const std::string path = writeBmp("velmora_tex_200.bmp", patterned(200, 100, 4));
    Texture texture;
    ASSERT_TRUE(texture.loadBmp(path.c_str()));
    // The fields keep the size of the picture in the file, although level 0 is scaled.
    EXPECT_EQ(texture.width, 200);
    EXPECT_EQ(texture.height, 100);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // n & (n - 1) clears the lowest set bit, leaving 0 for a power of two: 128 & 127 is 0, 200 &
    // 199 is 192. It is 0 for n = 0 too, which is why the sides are checked to be positive first.
    EXPECT_EQ(width & (width - 1), 0) << width;
    EXPECT_EQ(height & (height - 1), 0) << height;
    texture.release();
}

// Packed rows of widths that are not a multiple of 4: read with the wrong
// alignment each row would start a few bytes late and the picture shear.
// GLU's own scaling of the correctly read rows is what level 0 must hold,
// give or take its filter.
TEST_F(TextureTest, OddWidthsUploadUnshearedAndTheAlignmentComesBack) {
    // The rows are 372, 375 and 378 bytes long. Alignment 4 would skip 0, 1 and 2 bytes after
    // them; alignment 8 would skip 4, 1 and 6, so even the width of 124 shears there.
    for (const char* file : {"g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp"}) {
        const std::string path = std::string(VELMORA_BMPSUITE) + "/" + file;
        // With 2 and 8 among the values, an upload that simply put back the default of 4 would be
        // caught.
        for (GLint callerAlignment : {4, 2, 8}) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, callerAlignment);
            const std::vector<PixelStore> before = pixelStoreState();
            Texture texture;
            ASSERT_TRUE(texture.loadBmp(path.c_str())) << file;
            const std::vector<PixelStore> after = pixelStoreState();
            for (size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].value, before[i].value) << file << " pixel-store 0x" << std::hex << before[i].name;
            }
            int32_t width = 0, height = 0;
            const std::vector<unsigned char> decoded = decodedPixels(path, &width, &height);
            GLint levelWidth = 0, levelHeight = 0;
            const std::vector<unsigned char> level = levelPixels(0, &levelWidth, &levelHeight);
            std::vector<unsigned char> expected(level.size());
            // gluScaleImage obeys the pixel-store state for both its input and its output, and
            // both buffers here are packed.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            gluScaleImage(GL_RGB, width, height, GL_UNSIGNED_BYTE, decoded.data(), levelWidth, levelHeight,
                          GL_UNSIGNED_BYTE, expected.data());
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            ASSERT_EQ(level.size(), expected.size());
            int worst = 0;
            for (size_t i = 0; i < level.size(); ++i) {
                worst = std::max(worst, std::abs(int(level[i]) - int(expected[i])));
            }
            // The mipmap builder filters a little differently from
            // gluScaleImage (up to 8 here); a sheared picture is off by 150 and more.
            EXPECT_LE(worst, 16) << file << " with caller alignment " << callerAlignment;
            texture.release();
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Widths 1 and 2 are powers of two that GLU uploads unscaled, with rows of
// 3 and 6 bytes: level 0 is exactly the decoded picture only if every row
// is read from its own start.
TEST_F(TextureTest, NarrowPicturesUploadExactly) {
    for (int32_t width : {1, 2}) {
        // Heights start at 2, because a single row has no following row whose start could be
        // misread.
        for (int32_t height : {2, 4, 8}) {
            const std::string path = writeBmp("velmora_tex_narrow.bmp", patterned(width, height, unsigned(width + height)));
            Texture texture;
            ASSERT_TRUE(texture.loadBmp(path.c_str()));
            int32_t decodedWidth = 0, decodedHeight = 0;
            const std::vector<unsigned char> decoded = decodedPixels(path, &decodedWidth, &decodedHeight);
            GLint levelWidth = 0, levelHeight = 0;
            const std::vector<unsigned char> level = levelPixels(0, &levelWidth, &levelHeight);
            EXPECT_EQ(levelWidth, width);
            EXPECT_EQ(levelHeight, height);
            EXPECT_EQ(level, decoded) << width << " x " << height;
            texture.release();
        }
    }
}

TEST_F(TextureTest, FailedLoadLeavesAnEmptyTextureBoundAndKeepsTheSize) {
    const std::string good = writeBmp("velmora_tex_before.bmp", patterned(4, 4, 5));
    BmpFixture v5 = patterned(4, 4, 6);
    // The pixels stay those of a valid picture and just the header size changes, so the refusal
    // must come from the header.
    v5.headerSize = 124;
    const std::string unknown = writeBmp("velmora_tex_v5.bmp", v5);
    const std::string missing = testing::TempDir() + "velmora_tex_missing.bmp";
    // A file left by an earlier run would make the open succeed.
    std::remove(missing.c_str());
    struct Case {
        std::string path;
        std::string box;
    };
    // The texts are searched for within the captured output, so the second one can be just the
    // beginning of its message.
    const Case cases[] = {
        {missing, "[Error] Failed to open DIB file " + missing + ".\n"},
        {unknown, "[Error] Unknown DIB file format."},
    };
    for (const Case& c : cases) {
        Texture texture;
        ASSERT_TRUE(texture.loadBmp(good.c_str()));
        const GLuint previous = glTextureName(texture);
        testing::internal::CaptureStderr();
        const bool loaded = texture.loadBmp(c.path.c_str());
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_NE(shown.find(c.box), std::string::npos) << shown;
        ASSERT_NE(texture.id, 0u);
        EXPECT_EQ(boundTexture(), glTextureName(texture));
        EXPECT_TRUE(glTextureName(texture) == previous || !glIsTexture(previous));
        // These are the sizes of the good picture loaded before: a failed load replaces the GL
        // object but not the fields, so they do not describe the empty texture now held.
        EXPECT_EQ(texture.width, 4);
        EXPECT_EQ(texture.height, 4);
        // Starting at -1 makes the 0 below an answer from GL: the bound texture has no image at
        // level 0.
        GLint levelWidth = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &levelWidth);
        EXPECT_EQ(levelWidth, 0);
        GLfloat minFilter = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // GL's own default is GL_NEAREST_MIPMAP_LINEAR, so this value shows that the new object
        // was given its parameters before the load failed.
        EXPECT_EQ(minFilter, GLfloat(GL_LINEAR_MIPMAP_NEAREST));
        texture.release();
    }
}
