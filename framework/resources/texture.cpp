#include "framework/resources/texture.h"

#include "framework/gl/gl_api.h"
#include "framework/gl/scene_steps.h"
#include "framework/resources/dib_load.h"

Texture::Texture() : id(0) {}

bool Texture::create() {
    release();
    glGenTextures(1, &id);
    ++id;
    glBindTexture(GL_TEXTURE_2D, id - 1);

    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, float(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, float(GL_REPEAT));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, float(GL_LINEAR_MIPMAP_NEAREST));
    return true;
}

void Texture::release() {
    if (id == 0) return;
    --id;
    glDeleteTextures(1, &id);
    id = 0;
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, id - 1);
}

namespace {

// GLU rounds each side to the nearest power of two (up as often as down)
// within GL_MAX_TEXTURE_SIZE, so the driver may keep more than the picture.
// Longer sides reach the driver through GLU's size checks, and its mipmap
// building has died on them: such a picture is refused as one too large to
// hold.
int32_t largestTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

}  // namespace

bool Texture::loadBmp(const char* path) {
    const WatchedStep watched(SceneStep::map);
    create();
    DibImage* image = loadDibImage(path);
    if (image == nullptr) return false;
    const int32_t largest = largestTextureSide();
    if (image->width > largest || image->height > largest) {
        freeDibImage(image);
        showDibFailure(DibStatus::outOfMemory, path);
        return false;
    }
    width = image->width;
    height = image->height;

    // The decoded rows are packed (3 * width bytes), so any width that is not
    // a multiple of 4 needs byte alignment; the caller's setting comes back.
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, width, height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);

    // GL has its own copy now, and nothing reads the decoded image again.
    freeDibImage(image);
    return true;
}

void loadTextureAnew(Texture*& texture, const char* path) {
    delete texture;
    texture = new Texture();
    texture->loadBmp(path);
}
