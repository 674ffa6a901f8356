// The extensions looked for: the record's members and the detection that
// fills them are both generated from these lists. A flag stands in two of
// them, since the record's order is not the order the tests run in.
#pragma once

// The support flags, in the record's order: FLAG(name).
#define VELMORA_EXTENSION_FLAGS(FLAG) \
    FLAG(hasATIVertexArrayObject)     \
    FLAG(hasATIElementArray)          \
    FLAG(hasARBVertexProgram)         \
    FLAG(hasARBFragmentProgram)       \
    FLAG(hasS3TCTextureCompression)   \
    FLAG(hasNVVertexArrayRange)       \
    FLAG(hasNVVertexProgram)          \
    FLAG(hasEXTPointParameters)       \
    FLAG(hasEXTCompiledVertexArray)   \
    FLAG(hasEXTMultiDrawArrays)       \
    FLAG(hasNVOcclusionQuery)         \
    FLAG(hasEXTBlendMinmax)           \
    FLAG(hasARBMultitexture)          \
    FLAG(hasWGLARBPbuffer)            \
    FLAG(hasWGLARBPixelFormat)        \
    FLAG(hasWGLARBRenderTexture)      \
    FLAG(hasSGISGenerateMipmap)       \
    FLAG(hasATIDrawBuffers)           \
    FLAG(hasEXTTextureEnvDot3)

// Fetched before the tests, whatever the strings say: ENTRY(type, name).
#define VELMORA_UNTESTED_ENTRY_POINTS(ENTRY)                          \
    ENTRY(PFNGLSECONDARYCOLORPOINTEREXTPROC, glSecondaryColorPointerEXT) \
    ENTRY(PFNGLPOINTPARAMETERINVPROC, glPointParameteriNV)

// The tests, in the order they run. TEST(string, text, secondText, flag,
// entries) searches the gl or wgl string for text (and secondText, where it
// is not null), sets flag and fetches entries, each ENTRY(type, name), in
// order. The combiner test sets no flag and reads the unit count first:
// UNIT_TEST(string, text, secondText, entries).
#define VELMORA_EXTENSION_TESTS(TEST, UNIT_TEST, ENTRY)                                          \
    TEST(gl, "GL_NV_vertex_array_range", nullptr, hasNVVertexArrayRange,                        \
         ENTRY(PFNGLFLUSHVERTEXARRAYRANGENVPROC, glFlushVertexArrayRangeNV)                     \
         ENTRY(PFNGLVERTEXARRAYRANGENVPROC, glVertexArrayRangeNV)                               \
         ENTRY(PFNWGLALLOCATEMEMORYNVPROC, wglAllocateMemoryNV)                                 \
         ENTRY(PFNWGLFREEMEMORYNVPROC, wglFreeMemoryNV))                                        \
    TEST(gl, "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc",                   \
         hasS3TCTextureCompression,                                                             \
         ENTRY(PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, glCompressedTexImage2DARB))                    \
    TEST(gl, "GL_EXT_compiled_vertex_array", nullptr, hasEXTCompiledVertexArray,                \
         ENTRY(PFNGLLOCKARRAYSEXTPROC, glLockArraysEXT)                                         \
         ENTRY(PFNGLUNLOCKARRAYSEXTPROC, glUnlockArraysEXT))                                    \
    TEST(gl, "GL_EXT_multi_draw_arrays", nullptr, hasEXTMultiDrawArrays,                        \
         ENTRY(PFNGLMULTIDRAWARRAYSEXTPROC, glMultiDrawArraysEXT)                               \
         ENTRY(PFNGLMULTIDRAWELEMENTSEXTPROC, glMultiDrawElementsEXT))                          \
    TEST(gl, "GL_EXT_point_parameters", nullptr, hasEXTPointParameters,                         \
         ENTRY(PFNGLPOINTPARAMETERFEXTPROC, glPointParameterfEXT)                               \
         ENTRY(PFNGLPOINTPARAMETERFVEXTPROC, glPointParameterfvEXT))                            \
    TEST(gl, "GL_NV_occlusion_query", nullptr, hasNVOcclusionQuery,                             \
         ENTRY(PFNGLBEGINOCCLUSIONQUERYNVPROC, glBeginOcclusionQueryNV)                         \
         ENTRY(PFNGLENDOCCLUSIONQUERYNVPROC, glEndOcclusionQueryNV)                             \
         ENTRY(PFNGLGETOCCLUSIONQUERYUIVNVPROC, glGetOcclusionQueryuivNV)                       \
         ENTRY(PFNGLGENOCCLUSIONQUERIESNVPROC, glGenOcclusionQueriesNV))                        \
    UNIT_TEST(gl, "GL_ARB_multitexture", "GL_EXT_texture_env_combine",                          \
              ENTRY(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1fARB)                          \
              ENTRY(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)                          \
              ENTRY(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB)                          \
              ENTRY(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB)                          \
              ENTRY(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)                              \
              ENTRY(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB))                 \
    TEST(gl, "GL_NV_vertex_program", nullptr, hasNVVertexProgram,                               \
         ENTRY(PFNGLBINDPROGRAMNVPROC, glBindProgramNV)                                         \
         ENTRY(PFNGLDELETEPROGRAMSNVPROC, glDeleteProgramsNV)                                   \
         ENTRY(PFNGLEXECUTEPROGRAMNVPROC, glExecuteProgramNV)                                   \
         ENTRY(PFNGLGENPROGRAMSNVPROC, glGenProgramsNV)                                         \
         ENTRY(PFNGLAREPROGRAMSRESIDENTNVPROC, glAreProgramsResidentNV)                         \
         ENTRY(PFNGLREQUESTRESIDENTPROGRAMSNVPROC, glRequestResidentProgramsNV)                 \
         ENTRY(PFNGLGETPROGRAMPARAMETERFVNVPROC, glGetProgramParameterfvNV)                     \
         ENTRY(PFNGLGETPROGRAMPARAMETERDVNVPROC, glGetProgramParameterdvNV)                     \
         ENTRY(PFNGLGETPROGRAMIVNVPROC, glGetProgramivNV)                                       \
         ENTRY(PFNGLGETPROGRAMSTRINGNVPROC, glGetProgramStringNV)                               \
         ENTRY(PFNGLGETTRACKMATRIXIVNVPROC, glGetTrackMatrixivNV)                               \
         ENTRY(PFNGLGETVERTEXATTRIBDVNVPROC, glGetVertexAttribdvNV)                             \
         ENTRY(PFNGLGETVERTEXATTRIBFVNVPROC, glGetVertexAttribfvNV)                             \
         ENTRY(PFNGLGETVERTEXATTRIBIVNVPROC, glGetVertexAttribivNV)                             \
         ENTRY(PFNGLGETVERTEXATTRIBPOINTERVNVPROC, glGetVertexAttribPointervNV)                 \
         ENTRY(PFNGLISPROGRAMNVPROC, glIsProgramNV)                                             \
         ENTRY(PFNGLLOADPROGRAMNVPROC, glLoadProgramNV)                                         \
         ENTRY(PFNGLPROGRAMPARAMETER4FNVPROC, glProgramParameter4fNV)                           \
         ENTRY(PFNGLPROGRAMPARAMETER4DNVPROC, glProgramParameter4dNV)                           \
         ENTRY(PFNGLPROGRAMPARAMETER4DVNVPROC, glProgramParameter4dvNV)                         \
         ENTRY(PFNGLPROGRAMPARAMETER4FVNVPROC, glProgramParameter4fvNV)                         \
         ENTRY(PFNGLPROGRAMPARAMETERS4DVNVPROC, glProgramParameters4dvNV)                       \
         ENTRY(PFNGLPROGRAMPARAMETERS4FVNVPROC, glProgramParameters4fvNV)                       \
         ENTRY(PFNGLTRACKMATRIXNVPROC, glTrackMatrixNV))                                        \
    TEST(gl, "GL_ATI_vertex_array_object", nullptr, hasATIVertexArrayObject,                    \
         ENTRY(PFNGLNEWOBJECTBUFFERATIPROC, glNewObjectBufferATI)                               \
         ENTRY(PFNGLISOBJECTBUFFERATIPROC, glIsObjectBufferATI)                                 \
         ENTRY(PFNGLUPDATEOBJECTBUFFERATIPROC, glUpdateObjectBufferATI)                         \
         ENTRY(PFNGLGETOBJECTBUFFERFVATIPROC, glGetObjectBufferfvATI)                           \
         ENTRY(PFNGLGETOBJECTBUFFERIVATIPROC, glGetObjectBufferivATI)                           \
         ENTRY(PFNGLFREEOBJECTBUFFERATIPROC, glFreeObjectBufferATI)                             \
         ENTRY(PFNGLARRAYOBJECTATIPROC, glArrayObjectATI)                                       \
         ENTRY(PFNGLGETARRAYOBJECTFVATIPROC, glGetArrayObjectfvATI)                             \
         ENTRY(PFNGLGETARRAYOBJECTIVATIPROC, glGetArrayObjectivATI)                             \
         ENTRY(PFNGLVARIANTARRAYOBJECTATIPROC, glVariantArrayObjectATI)                         \
         ENTRY(PFNGLGETVARIANTARRAYOBJECTFVATIPROC, glGetVariantArrayObjectfvATI)               \
         ENTRY(PFNGLGETVARIANTARRAYOBJECTIVATIPROC, glGetVariantArrayObjectivATI))              \
    TEST(gl, "GL_ATI_element_array", nullptr, hasATIElementArray,                               \
         ENTRY(PFNGLELEMENTPOINTERATIPROC, glElementPointerATI)                                 \
         ENTRY(PFNGLDRAWELEMENTARRAYATIPROC, glDrawElementArrayATI)                             \
         ENTRY(PFNGLDRAWRANGEELEMENTARRAYATIPROC, glDrawRangeElementArrayATI))                  \
    TEST(gl, "GL_ARB_vertex_program", nullptr, hasARBVertexProgram,                             \
         ENTRY(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                                       \
         ENTRY(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                                 \
         ENTRY(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                                       \
         ENTRY(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                                   \
         ENTRY(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB))                  \
    /* Fragment programs load through the vertex program entry points. */                      \
    TEST(gl, "GL_ARB_fragment_program", nullptr, hasARBFragmentProgram, )                       \
    TEST(gl, "GL_EXT_blend_minmax", nullptr, hasEXTBlendMinmax,                                 \
         ENTRY(PFNGLBLENDEQUATIONEXTPROC, glBlendEquationEXT))                                  \
    TEST(wgl, "WGL_ARB_pbuffer", nullptr, hasWGLARBPbuffer,                                     \
         ENTRY(PFNWGLCREATEPBUFFERARBPROC, wglCreatePbufferARB)                                 \
         ENTRY(PFNWGLGETPBUFFERDCARBPROC, wglGetPbufferDCARB)                                   \
         ENTRY(PFNWGLRELEASEPBUFFERDCARBPROC, wglReleasePbufferDCARB)                           \
         ENTRY(PFNWGLDESTROYPBUFFERARBPROC, wglDestroyPbufferARB)                               \
         ENTRY(PFNWGLQUERYPBUFFERARBPROC, wglQueryPbufferARB))                                  \
    TEST(wgl, "WGL_ARB_pixel_format", nullptr, hasWGLARBPixelFormat,                            \
         ENTRY(PFNWGLGETPIXELFORMATATTRIBIVARBPROC, wglGetPixelFormatAttribivARB)               \
         ENTRY(PFNWGLGETPIXELFORMATATTRIBFVARBPROC, wglGetPixelFormatAttribfvARB)               \
         ENTRY(PFNWGLCHOOSEPIXELFORMATARBPROC, wglChoosePixelFormatARB))                        \
    TEST(wgl, "WGL_ARB_render_texture", nullptr, hasWGLARBRenderTexture,                        \
         ENTRY(PFNWGLBINDTEXIMAGEARBPROC, wglBindTexImageARB)                                   \
         ENTRY(PFNWGLRELEASETEXIMAGEARBPROC, wglReleaseTexImageARB)                             \
         ENTRY(PFNWGLSETPBUFFERATTRIBARBPROC, wglSetPbufferAttribARB))                          \
    TEST(gl, "GL_SGIS_generate_mipmap", nullptr, hasSGISGenerateMipmap, )                       \
    TEST(gl, "GL_ATI_draw_buffers", nullptr, hasATIDrawBuffers,                                 \
         ENTRY(PFNGLDRAWBUFFERSATIPROC, glDrawBuffersATI))                                      \
    /* The vector forms need no combiner, unlike the rest of multitexture. */                   \
    TEST(gl, "GL_ARB_multitexture", nullptr, hasARBMultitexture,                                \
         ENTRY(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB)                             \
         ENTRY(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB))                            \
    TEST(gl, "GL_EXT_texture_env_dot3", nullptr, hasEXTTextureEnvDot3, )
