// Driver faults for the frame check, one per build of this file (FAULT_*),
// preloaded into velmora-bench's scene processes: each breaks one thing a
// driver could get wrong in the scenes' fixed-function or ARB-program paths.
// Extension entry points are reached through SDL_GL_GetProcAddress, which
// the Linux layer's wglGetProcAddress calls, so that is where they are met.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <GL/gl.h>

#define GL_COMBINE_EXT_ 0x8570
#define GL_TEXTURE0_ARB_ 0x84C0
#define GL_FRAGMENT_PROGRAM_ARB_ 0x8804

typedef void (*ActiveTexture)(GLenum);
typedef void (*ProgramString)(GLenum, GLenum, GLsizei, const void*);
static ActiveTexture realActiveTexture __attribute__((unused));
static ProgramString realProgramString __attribute__((unused));
static GLenum activeUnit __attribute__((unused));
static GLuint unitZeroTexture __attribute__((unused));

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

#if defined(FAULT_DOT3_AS_MODULATE)
// The DOT3 combiner replaced by plain modulation.
void glTexEnvi(GLenum target, GLenum name, GLint value) {
    static void (*real)(GLenum, GLenum, GLint);
    if (!real) real = (void (*)(GLenum, GLenum, GLint))next("glTexEnvi");
    if (name == GL_TEXTURE_ENV_MODE && value == GL_COMBINE_EXT_) value = GL_MODULATE;
    real(target, name, value);
}
#endif

#if defined(FAULT_BLEND_FUNCTION)
// The second light's pass replaces the first instead of adding to it.
void glBlendFunc(GLenum source, GLenum destination) {
    static void (*real)(GLenum, GLenum);
    if (!real) real = (void (*)(GLenum, GLenum))next("glBlendFunc");
    if (source == GL_ONE && destination == GL_ONE) destination = GL_ZERO;
    real(source, destination);
}
#endif

#if defined(FAULT_DEPTH_TEST_OFF)
void glEnable(GLenum capability) {
    static void (*real)(GLenum);
    if (!real) real = (void (*)(GLenum))next("glEnable");
    if (capability == GL_DEPTH_TEST) {
        glDisable(GL_DEPTH_TEST);
        return;
    }
    real(capability);
}
#endif

#if defined(FAULT_TEXTURE_UNIT_MAP)
// Unit 1 samples unit 0's map.
static void activeTexture(GLenum unit) {
    activeUnit = unit - GL_TEXTURE0_ARB_;
    realActiveTexture(unit);
}

void glBindTexture(GLenum target, GLuint texture) {
    static void (*real)(GLenum, GLuint);
    if (!real) real = (void (*)(GLenum, GLuint))next("glBindTexture");
    if (target == GL_TEXTURE_2D && activeUnit == 0) unitZeroTexture = texture;
    if (target == GL_TEXTURE_2D && activeUnit == 1 && unitZeroTexture) texture = unitZeroTexture;
    real(target, texture);
}
#endif

#if defined(FAULT_FRAGMENT_CONSTANT)
// The light's fall-off constant of the fragment program doubled.
static void programString(GLenum target, GLenum format, GLsizei length, const void* text) {
    static const char from[] = "-0.0069444444";
    static const char to[] = "-0.0138888889";
    if (target == GL_FRAGMENT_PROGRAM_ARB_ && text) {
        char* copy = malloc((size_t)length + 1);
        memcpy(copy, text, (size_t)length);
        copy[length] = 0;
        char* at = strstr(copy, from);
        if (at) memcpy(at, to, sizeof to - 1);
        realProgramString(target, format, length, copy);
        free(copy);
        return;
    }
    realProgramString(target, format, length, text);
}
#endif

void* SDL_GL_GetProcAddress(const char* name) {
    static void* (*real)(const char*);
    if (!real) real = (void* (*)(const char*))next("SDL_GL_GetProcAddress");
    void* entry = real(name);
    if (!entry || !name) return entry;
#if defined(FAULT_TEXTURE_UNIT_MAP)
    if (strcmp(name, "glActiveTextureARB") == 0) {
        realActiveTexture = (ActiveTexture)entry;
        return (void*)activeTexture;
    }
#endif
#if defined(FAULT_FRAGMENT_CONSTANT)
    if (strcmp(name, "glProgramStringARB") == 0) {
        realProgramString = (ProgramString)entry;
        return (void*)programString;
    }
#endif
    return entry;
}
