// The record of what the current context's driver offers: one flag per
// extension looked for, the texture unit count and the fetched entry points.
#pragma once

#include <cstdint>

#include "framework/gl/extension_table.h"
#include "framework/gl/gl_api.h"

// WGL extension types, declared here so that no WGL extension header is
// needed on either platform.
struct HPBUFFERARB__;
typedef HPBUFFERARB__* HPBUFFERARB;

typedef const char*(WINAPI* PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);
// WGL_NV_vertex_array_range
typedef void*(WINAPI* PFNWGLALLOCATEMEMORYNVPROC)(GLsizei size, GLfloat readFrequency,
                                                   GLfloat writeFrequency, GLfloat priority);
typedef void(WINAPI* PFNWGLFREEMEMORYNVPROC)(void* pointer);
// WGL_ARB_pbuffer
typedef HPBUFFERARB(WINAPI* PFNWGLCREATEPBUFFERARBPROC)(HDC dc, int pixelFormat, int width,
                                                         int height, const int* attribList);
typedef HDC(WINAPI* PFNWGLGETPBUFFERDCARBPROC)(HPBUFFERARB pbuffer);
typedef int(WINAPI* PFNWGLRELEASEPBUFFERDCARBPROC)(HPBUFFERARB pbuffer, HDC dc);
typedef BOOL(WINAPI* PFNWGLDESTROYPBUFFERARBPROC)(HPBUFFERARB pbuffer);
typedef BOOL(WINAPI* PFNWGLQUERYPBUFFERARBPROC)(HPBUFFERARB pbuffer, int attribute, int* value);
// WGL_ARB_pixel_format
typedef BOOL(WINAPI* PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                           UINT attributeCount,
                                                           const int* attributes, int* values);
typedef BOOL(WINAPI* PFNWGLGETPIXELFORMATATTRIBFVARBPROC)(HDC dc, int pixelFormat, int layerPlane,
                                                           UINT attributeCount,
                                                           const int* attributes, float* values);
typedef BOOL(WINAPI* PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC dc, const int* intAttributes,
                                                      const float* floatAttributes,
                                                      UINT maxFormats, int* formats,
                                                      UINT* formatCount);
// WGL_ARB_render_texture
typedef BOOL(WINAPI* PFNWGLBINDTEXIMAGEARBPROC)(HPBUFFERARB pbuffer, int buffer);
typedef BOOL(WINAPI* PFNWGLRELEASETEXIMAGEARBPROC)(HPBUFFERARB pbuffer, int buffer);
typedef BOOL(WINAPI* PFNWGLSETPBUFFERATTRIBARBPROC)(HPBUFFERARB pbuffer, const int* attribList);

struct GLExtensions {
#define VELMORA_FLAG_MEMBER(name) bool name;
    VELMORA_EXTENSION_FLAGS(VELMORA_FLAG_MEMBER)
#undef VELMORA_FLAG_MEMBER

    // GL_MAX_TEXTURE_UNITS_ARB; queried only with both multitexture and
    // the combiner present.
    int32_t maxTextureUnits;

    PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
#define VELMORA_ENTRY_MEMBER(type, name) type name;
#define VELMORA_TEST_MEMBERS(string, text, secondText, flag, entries) entries
#define VELMORA_UNIT_TEST_MEMBERS(string, text, secondText, entries) entries
    VELMORA_UNTESTED_ENTRY_POINTS(VELMORA_ENTRY_MEMBER)
    VELMORA_EXTENSION_TESTS(VELMORA_TEST_MEMBERS, VELMORA_UNIT_TEST_MEMBERS, VELMORA_ENTRY_MEMBER)
#undef VELMORA_UNIT_TEST_MEMBERS
#undef VELMORA_TEST_MEMBERS
#undef VELMORA_ENTRY_MEMBER
};

// Program-wide; all flags false, no units and no entry points until the
// first run.
extern GLExtensions glExtensions;

// Detects the current context's extensions into glExtensions and rewrites
// "extension.txt" in the working directory. A rendering context must be
// current. Flags are only ever set, never cleared.
void initExtensions();

// The driver's strings as initExtensions asks for them: glGetString, unless
// a harness that plays a driver without one extension (the scene GL tests)
// sets its own, as it sets the frame's clock.
using DriverStrings = decltype(&glGetString);
extern DriverStrings driverStrings;
