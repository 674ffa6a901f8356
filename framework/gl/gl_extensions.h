// The record of what the current context's driver offers: one flag per
// extension looked for, the texture unit count and the fetched entry points.
#pragma once

#include <cstdint>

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
    bool hasATIVertexArrayObject;
    bool hasATIElementArray;
    bool hasARBVertexProgram;
    bool hasARBFragmentProgram;
    bool hasS3TCTextureCompression;
    bool hasNVVertexArrayRange;
    bool hasNVVertexProgram;
    bool hasEXTPointParameters;
    bool hasEXTCompiledVertexArray;
    bool hasEXTMultiDrawArrays;
    bool hasNVOcclusionQuery;
    bool hasEXTBlendMinmax;
    bool hasARBMultitexture;
    bool hasWGLARBPbuffer;
    bool hasWGLARBPixelFormat;
    bool hasWGLARBRenderTexture;
    bool hasSGISGenerateMipmap;
    bool hasATIDrawBuffers;
    bool hasEXTTextureEnvDot3;

    // GL_MAX_TEXTURE_UNITS_ARB; queried only with both multitexture and
    // the combiner present.
    int32_t maxTextureUnits;

    PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
    PFNGLSECONDARYCOLORPOINTEREXTPROC glSecondaryColorPointerEXT;
    PFNGLPOINTPARAMETERINVPROC glPointParameteriNV;

    // GL_NV_vertex_array_range
    PFNGLFLUSHVERTEXARRAYRANGENVPROC glFlushVertexArrayRangeNV;
    PFNGLVERTEXARRAYRANGENVPROC glVertexArrayRangeNV;
    PFNWGLALLOCATEMEMORYNVPROC wglAllocateMemoryNV;
    PFNWGLFREEMEMORYNVPROC wglFreeMemoryNV;

    // GL_ARB_texture_compression with GL_EXT_texture_compression_s3tc
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB;

    // GL_EXT_compiled_vertex_array
    PFNGLLOCKARRAYSEXTPROC glLockArraysEXT;
    PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT;

    // GL_EXT_multi_draw_arrays
    PFNGLMULTIDRAWARRAYSEXTPROC glMultiDrawArraysEXT;
    PFNGLMULTIDRAWELEMENTSEXTPROC glMultiDrawElementsEXT;

    // GL_EXT_point_parameters
    PFNGLPOINTPARAMETERFEXTPROC glPointParameterfEXT;
    PFNGLPOINTPARAMETERFVEXTPROC glPointParameterfvEXT;

    // GL_NV_occlusion_query
    PFNGLBEGINOCCLUSIONQUERYNVPROC glBeginOcclusionQueryNV;
    PFNGLENDOCCLUSIONQUERYNVPROC glEndOcclusionQueryNV;
    PFNGLGETOCCLUSIONQUERYUIVNVPROC glGetOcclusionQueryuivNV;
    PFNGLGENOCCLUSIONQUERIESNVPROC glGenOcclusionQueriesNV;

    // GL_ARB_multitexture with GL_EXT_texture_env_combine
    PFNGLMULTITEXCOORD1FARBPROC glMultiTexCoord1fARB;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
    PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB;
    PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB;
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;

    // GL_NV_vertex_program
    PFNGLBINDPROGRAMNVPROC glBindProgramNV;
    PFNGLDELETEPROGRAMSNVPROC glDeleteProgramsNV;
    PFNGLEXECUTEPROGRAMNVPROC glExecuteProgramNV;
    PFNGLGENPROGRAMSNVPROC glGenProgramsNV;
    PFNGLAREPROGRAMSRESIDENTNVPROC glAreProgramsResidentNV;
    PFNGLREQUESTRESIDENTPROGRAMSNVPROC glRequestResidentProgramsNV;
    PFNGLGETPROGRAMPARAMETERFVNVPROC glGetProgramParameterfvNV;
    PFNGLGETPROGRAMPARAMETERDVNVPROC glGetProgramParameterdvNV;
    PFNGLGETPROGRAMIVNVPROC glGetProgramivNV;
    PFNGLGETPROGRAMSTRINGNVPROC glGetProgramStringNV;
    PFNGLGETTRACKMATRIXIVNVPROC glGetTrackMatrixivNV;
    PFNGLGETVERTEXATTRIBDVNVPROC glGetVertexAttribdvNV;
    PFNGLGETVERTEXATTRIBFVNVPROC glGetVertexAttribfvNV;
    PFNGLGETVERTEXATTRIBIVNVPROC glGetVertexAttribivNV;
    PFNGLGETVERTEXATTRIBPOINTERVNVPROC glGetVertexAttribPointervNV;
    PFNGLISPROGRAMNVPROC glIsProgramNV;
    PFNGLLOADPROGRAMNVPROC glLoadProgramNV;
    PFNGLPROGRAMPARAMETER4FNVPROC glProgramParameter4fNV;
    PFNGLPROGRAMPARAMETER4DNVPROC glProgramParameter4dNV;
    PFNGLPROGRAMPARAMETER4DVNVPROC glProgramParameter4dvNV;
    PFNGLPROGRAMPARAMETER4FVNVPROC glProgramParameter4fvNV;
    PFNGLPROGRAMPARAMETERS4DVNVPROC glProgramParameters4dvNV;
    PFNGLPROGRAMPARAMETERS4FVNVPROC glProgramParameters4fvNV;
    PFNGLTRACKMATRIXNVPROC glTrackMatrixNV;

    // GL_ATI_vertex_array_object
    PFNGLNEWOBJECTBUFFERATIPROC glNewObjectBufferATI;
    PFNGLISOBJECTBUFFERATIPROC glIsObjectBufferATI;
    PFNGLUPDATEOBJECTBUFFERATIPROC glUpdateObjectBufferATI;
    PFNGLGETOBJECTBUFFERFVATIPROC glGetObjectBufferfvATI;
    PFNGLGETOBJECTBUFFERIVATIPROC glGetObjectBufferivATI;
    PFNGLFREEOBJECTBUFFERATIPROC glFreeObjectBufferATI;
    PFNGLARRAYOBJECTATIPROC glArrayObjectATI;
    PFNGLGETARRAYOBJECTFVATIPROC glGetArrayObjectfvATI;
    PFNGLGETARRAYOBJECTIVATIPROC glGetArrayObjectivATI;
    PFNGLVARIANTARRAYOBJECTATIPROC glVariantArrayObjectATI;
    PFNGLGETVARIANTARRAYOBJECTFVATIPROC glGetVariantArrayObjectfvATI;
    PFNGLGETVARIANTARRAYOBJECTIVATIPROC glGetVariantArrayObjectivATI;

    // GL_ATI_element_array
    PFNGLELEMENTPOINTERATIPROC glElementPointerATI;
    PFNGLDRAWELEMENTARRAYATIPROC glDrawElementArrayATI;
    PFNGLDRAWRANGEELEMENTARRAYATIPROC glDrawRangeElementArrayATI;

    // GL_ARB_vertex_program; fragment programs load through these as well
    PFNGLGENPROGRAMSARBPROC glGenProgramsARB;
    PFNGLDELETEPROGRAMSARBPROC glDeleteProgramsARB;
    PFNGLBINDPROGRAMARBPROC glBindProgramARB;
    PFNGLPROGRAMSTRINGARBPROC glProgramStringARB;
    PFNGLPROGRAMENVPARAMETER4FARBPROC glProgramEnvParameter4fARB;

    // GL_EXT_blend_minmax
    PFNGLBLENDEQUATIONEXTPROC glBlendEquationEXT;

    // WGL_ARB_pbuffer
    PFNWGLCREATEPBUFFERARBPROC wglCreatePbufferARB;
    PFNWGLGETPBUFFERDCARBPROC wglGetPbufferDCARB;
    PFNWGLRELEASEPBUFFERDCARBPROC wglReleasePbufferDCARB;
    PFNWGLDESTROYPBUFFERARBPROC wglDestroyPbufferARB;
    PFNWGLQUERYPBUFFERARBPROC wglQueryPbufferARB;

    // WGL_ARB_pixel_format
    PFNWGLGETPIXELFORMATATTRIBIVARBPROC wglGetPixelFormatAttribivARB;
    PFNWGLGETPIXELFORMATATTRIBFVARBPROC wglGetPixelFormatAttribfvARB;
    PFNWGLCHOOSEPIXELFORMATARBPROC wglChoosePixelFormatARB;

    // WGL_ARB_render_texture
    PFNWGLBINDTEXIMAGEARBPROC wglBindTexImageARB;
    PFNWGLRELEASETEXIMAGEARBPROC wglReleaseTexImageARB;
    PFNWGLSETPBUFFERATTRIBARBPROC wglSetPbufferAttribARB;

    // GL_ATI_draw_buffers
    PFNGLDRAWBUFFERSATIPROC glDrawBuffersATI;

    // GL_ARB_multitexture alone
    PFNGLMULTITEXCOORD2FVARBPROC glMultiTexCoord2fvARB;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
};

// Program-wide; all flags false, no units and no entry points until the
// first run.
extern GLExtensions glExtensions;

// Detects the current context's extensions into glExtensions and rewrites
// "extension.txt" in the working directory. A rendering context must be
// current. Flags are only ever set, never cleared.
void initExtensions();
