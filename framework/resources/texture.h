// One OpenGL 2D texture object, filled from a BMP file with a full mipmap
// chain. Every method but the constructor needs a current GL context.
#pragma once

#include <cstdint>

class Texture {
public:
    Texture();
    // Replaces any held object with a new one: repeat wrap, linear
    // magnification, nearest-mipmap minification. Left bound.
    bool create();
    void release();
    void bind();
    // Creates and binds before reading, so a failed load still leaves an
    // (empty) texture bound. Shows the loader's message box on failure.
    bool loadBmp(const char* path);

    uint32_t id;  // the GL texture name plus one; 0 while none is held
    int32_t width;
    int32_t height;
};

// Fills texture with a new record loaded from path, for a new rendering
// context. The earlier record is freed but never released: its name went
// with the old context and may already belong to a texture of the new one.
void loadTextureAnew(Texture*& texture, const char* path);
