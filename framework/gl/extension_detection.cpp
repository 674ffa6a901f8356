#include "framework/gl/extension_detection.h"

#include <cstdio>
#include <cstring>

namespace {

template <typename Entry>
void fetchEntry(Entry& slot, const char* name, const ExtensionDriver& driver) {
    slot = reinterpret_cast<Entry>(driver.getProcAddress(name, driver.user));
}

}  // namespace

// The member and the name it is fetched by are spelled once, so they cannot
// drift apart.
#define FETCH(entry) fetchEntry(record.entry, #entry, driver)

bool containsText(const char* extensionString, const char* text) {
    return extensionString != nullptr && std::strstr(extensionString, text) != nullptr;
}

bool writeExtensionReport(const char* path, const char* const* strings, int count) {
    std::FILE* report = std::fopen(path, "wb");
    if (!report) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (strings[i]) {
            std::fwrite(strings[i], 1, std::strlen(strings[i]), report);
        }
    }
    std::fclose(report);
    return true;
}

void detectExtensions(GLExtensions& record, const char* glExtensionString,
                      const char* wglExtensionString, const ExtensionDriver& driver) {
    const char* gl = glExtensionString;
    const char* wgl = wglExtensionString;

    FETCH(glSecondaryColorPointerEXT);
    FETCH(glPointParameteriNV);

    if (containsText(gl, "GL_NV_vertex_array_range")) {
        record.hasNVVertexArrayRange = true;
        FETCH(glFlushVertexArrayRangeNV);
        FETCH(glVertexArrayRangeNV);
        FETCH(wglAllocateMemoryNV);
        FETCH(wglFreeMemoryNV);
    }
    if (containsText(gl, "GL_ARB_texture_compression") &&
        containsText(gl, "GL_EXT_texture_compression_s3tc")) {
        record.hasS3TCTextureCompression = true;
        FETCH(glCompressedTexImage2DARB);
    }
    if (containsText(gl, "GL_EXT_compiled_vertex_array")) {
        record.hasEXTCompiledVertexArray = true;
        FETCH(glLockArraysEXT);
        FETCH(glUnlockArraysEXT);
    }
    if (containsText(gl, "GL_EXT_multi_draw_arrays")) {
        record.hasEXTMultiDrawArrays = true;
        FETCH(glMultiDrawArraysEXT);
        FETCH(glMultiDrawElementsEXT);
    }
    if (containsText(gl, "GL_EXT_point_parameters")) {
        record.hasEXTPointParameters = true;
        FETCH(glPointParameterfEXT);
        FETCH(glPointParameterfvEXT);
    }
    if (containsText(gl, "GL_NV_occlusion_query")) {
        record.hasNVOcclusionQuery = true;
        FETCH(glBeginOcclusionQueryNV);
        FETCH(glEndOcclusionQueryNV);
        FETCH(glGetOcclusionQueryuivNV);
        FETCH(glGenOcclusionQueriesNV);
    }
    // Unit selection and the scalar forms come only with the combiner, and
    // set no flag of their own.
    if (containsText(gl, "GL_ARB_multitexture") && containsText(gl, "GL_EXT_texture_env_combine")) {
        driver.getInteger(GL_MAX_TEXTURE_UNITS_ARB, &record.maxTextureUnits, driver.user);
        FETCH(glMultiTexCoord1fARB);
        FETCH(glMultiTexCoord2fARB);
        FETCH(glMultiTexCoord3fARB);
        FETCH(glMultiTexCoord4fARB);
        FETCH(glActiveTextureARB);
        FETCH(glClientActiveTextureARB);
    }
    if (containsText(gl, "GL_NV_vertex_program")) {
        record.hasNVVertexProgram = true;
        FETCH(glBindProgramNV);
        FETCH(glDeleteProgramsNV);
        FETCH(glExecuteProgramNV);
        FETCH(glGenProgramsNV);
        FETCH(glAreProgramsResidentNV);
        FETCH(glRequestResidentProgramsNV);
        FETCH(glGetProgramParameterfvNV);
        FETCH(glGetProgramParameterdvNV);
        FETCH(glGetProgramivNV);
        FETCH(glGetProgramStringNV);
        FETCH(glGetTrackMatrixivNV);
        FETCH(glGetVertexAttribdvNV);
        FETCH(glGetVertexAttribfvNV);
        FETCH(glGetVertexAttribivNV);
        FETCH(glGetVertexAttribPointervNV);
        FETCH(glIsProgramNV);
        FETCH(glLoadProgramNV);
        FETCH(glProgramParameter4fNV);
        FETCH(glProgramParameter4dNV);
        FETCH(glProgramParameter4dvNV);
        FETCH(glProgramParameter4fvNV);
        FETCH(glProgramParameters4dvNV);
        FETCH(glProgramParameters4fvNV);
        FETCH(glTrackMatrixNV);
    }
    if (containsText(gl, "GL_ATI_vertex_array_object")) {
        record.hasATIVertexArrayObject = true;
        FETCH(glNewObjectBufferATI);
        FETCH(glIsObjectBufferATI);
        FETCH(glUpdateObjectBufferATI);
        FETCH(glGetObjectBufferfvATI);
        FETCH(glGetObjectBufferivATI);
        FETCH(glFreeObjectBufferATI);
        FETCH(glArrayObjectATI);
        FETCH(glGetArrayObjectfvATI);
        FETCH(glGetArrayObjectivATI);
        FETCH(glVariantArrayObjectATI);
        FETCH(glGetVariantArrayObjectfvATI);
        FETCH(glGetVariantArrayObjectivATI);
    }
    if (containsText(gl, "GL_ATI_element_array")) {
        record.hasATIElementArray = true;
        FETCH(glElementPointerATI);
        FETCH(glDrawElementArrayATI);
        FETCH(glDrawRangeElementArrayATI);
    }
    if (containsText(gl, "GL_ARB_vertex_program")) {
        record.hasARBVertexProgram = true;
        FETCH(glGenProgramsARB);
        FETCH(glDeleteProgramsARB);
        FETCH(glBindProgramARB);
        FETCH(glProgramStringARB);
        FETCH(glProgramEnvParameter4fARB);
    }
    // Fragment programs load through the vertex program entry points.
    if (containsText(gl, "GL_ARB_fragment_program")) {
        record.hasARBFragmentProgram = true;
    }
    if (containsText(gl, "GL_EXT_blend_minmax")) {
        record.hasEXTBlendMinmax = true;
        FETCH(glBlendEquationEXT);
    }
    if (containsText(wgl, "WGL_ARB_pbuffer")) {
        record.hasWGLARBPbuffer = true;
        FETCH(wglCreatePbufferARB);
        FETCH(wglGetPbufferDCARB);
        FETCH(wglReleasePbufferDCARB);
        FETCH(wglDestroyPbufferARB);
        FETCH(wglQueryPbufferARB);
    }
    if (containsText(wgl, "WGL_ARB_pixel_format")) {
        record.hasWGLARBPixelFormat = true;
        FETCH(wglGetPixelFormatAttribivARB);
        FETCH(wglGetPixelFormatAttribfvARB);
        FETCH(wglChoosePixelFormatARB);
    }
    if (containsText(wgl, "WGL_ARB_render_texture")) {
        record.hasWGLARBRenderTexture = true;
        FETCH(wglBindTexImageARB);
        FETCH(wglReleaseTexImageARB);
        FETCH(wglSetPbufferAttribARB);
    }
    if (containsText(gl, "GL_SGIS_generate_mipmap")) {
        record.hasSGISGenerateMipmap = true;
    }
    if (containsText(gl, "GL_ATI_draw_buffers")) {
        record.hasATIDrawBuffers = true;
        FETCH(glDrawBuffersATI);
    }
    if (containsText(gl, "GL_ARB_multitexture")) {
        record.hasARBMultitexture = true;
        FETCH(glMultiTexCoord2fvARB);
        FETCH(glMultiTexCoord3fvARB);
    }
    if (containsText(gl, "GL_EXT_texture_env_dot3")) {
        record.hasEXTTextureEnvDot3 = true;
    }
}

void runExtensionDetection(GLExtensions& record, const ExtensionDriver& driver,
                           const char* reportPath) {
    FETCH(wglGetExtensionsStringARB);

    const char* strings[5] = {
        driver.getString(GL_VENDOR, driver.user),
        driver.getString(GL_VERSION, driver.user),
        driver.getString(GL_RENDERER, driver.user),
        driver.getString(GL_EXTENSIONS, driver.user),
        nullptr,
    };
    if (record.wglGetExtensionsStringARB) {
        strings[4] = record.wglGetExtensionsStringARB(driver.getCurrentDC(driver.user));
    }

    // Detection does not depend on the report: a file that cannot be
    // written is passed over.
    writeExtensionReport(reportPath, strings, 5);

    detectExtensions(record, strings[3], strings[4], driver);
}

#undef FETCH
