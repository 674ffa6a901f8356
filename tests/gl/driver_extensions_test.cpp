// Extension detection on the real driver of the test context.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/gl_extensions.h"
#include "support/read_all.h"
#include "support/scratch_folder.h"

namespace {

// Checks initExtensions against the live driver, with the strings from glGetString as the
// reference for the report in extension.txt and for the flags in the global glExtensions. The
// fixture moves the process into a scratch folder, so the report's relative name resolves there
// for both writer and reader. It does no detection itself: each test calls initExtensions before
// it looks at the record. A null string from the driver counts as empty here, because building a
// std::string from a null pointer is undefined.
std::string glString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Runs detection inside a scratch folder, where the report lands.
class DriverExtensions : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        // The old folder has to be stored before chdir, because TearDown returns to it.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.path().c_str()), 0);
    }
    // Members are destroyed after TearDown, so the process has left the scratch folder by the time
    // its ScratchFolder goes away.
    void TearDown() override { ASSERT_EQ(chdir(previous), 0); }
    ScratchFolder folder;
    char previous[4096];
};

TEST_F(DriverExtensions, ReportIsTheDriverStringsBackToBack) {
    initExtensions();
    const std::string expected = glString(GL_VENDOR) + glString(GL_VERSION) +
                                 glString(GL_RENDERER) + glString(GL_EXTENSIONS);
    // Without this guard, four empty driver strings would match an empty report and the test would
    // prove nothing.
    ASSERT_GT(expected.size(), 100u);
    // Our layer has no WGL extension string to append.
    EXPECT_EQ(glExtensions.wglGetExtensionsStringARB, nullptr);
    EXPECT_EQ(readFileText("extension.txt"), expected);

    // A stale, longer report is emptied first.
    std::FILE* stale = std::fopen("extension.txt", "wb");
    ASSERT_NE(stale, nullptr);
    // With 500 bytes more than the report, a rewrite that did not truncate would leave a tail of
    // '#' and fail the comparison.
    const std::string padding(expected.size() + 500, '#');
    std::fwrite(padding.data(), 1, padding.size(), stale);
    std::fclose(stale);
    initExtensions();
    EXPECT_EQ(readFileText("extension.txt"), expected);
}

TEST_F(DriverExtensions, WhatTheProgramsNeedIsThereAndCallable) {
    initExtensions();
    EXPECT_TRUE(glExtensions.hasARBVertexProgram);
    EXPECT_TRUE(glExtensions.hasARBFragmentProgram);
    EXPECT_TRUE(glExtensions.hasEXTTextureEnvDot3);
    EXPECT_TRUE(glExtensions.hasARBMultitexture);
    EXPECT_TRUE(glExtensions.hasEXTCompiledVertexArray);
    EXPECT_FALSE(glExtensions.hasWGLARBPbuffer);
    EXPECT_FALSE(glExtensions.hasWGLARBPixelFormat);
    EXPECT_FALSE(glExtensions.hasWGLARBRenderTexture);

    // These are ASSERTs because several of the pointers are called below, and calling a null one
    // would crash the test.
    ASSERT_NE(glExtensions.glGenProgramsARB, nullptr);
    ASSERT_NE(glExtensions.glBindProgramARB, nullptr);
    ASSERT_NE(glExtensions.glProgramStringARB, nullptr);
    ASSERT_NE(glExtensions.glProgramEnvParameter4fARB, nullptr);
    ASSERT_NE(glExtensions.glLockArraysEXT, nullptr);
    ASSERT_NE(glExtensions.glUnlockArraysEXT, nullptr);
    ASSERT_NE(glExtensions.glMultiTexCoord2fARB, nullptr);
    ASSERT_NE(glExtensions.glMultiTexCoord3fvARB, nullptr);
    ASSERT_NE(glExtensions.glActiveTextureARB, nullptr);
    ASSERT_NE(glExtensions.glClientActiveTextureARB, nullptr);

    GLint maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &maxUnits);
    EXPECT_EQ(glExtensions.maxTextureUnits, maxUnits);
    // GL_TEXTURE2_ARB, selected below, is the third unit, so at least three must exist.
    EXPECT_GE(glExtensions.maxTextureUnits, 3);

    // The fetched pointers reach the driver: state set through them reads back.
    GLint unit = 0;
    // Units 2 and 1 differ from the initial unit 0 and from each other, so neither a call without
    // effect nor swapped selectors could pass.
    glExtensions.glActiveTextureARB(GL_TEXTURE2_ARB);
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(unit, GL_TEXTURE2_ARB);
    glExtensions.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &unit);
    EXPECT_EQ(unit, GL_TEXTURE1_ARB);
    glExtensions.glActiveTextureARB(GL_TEXTURE0_ARB);
    glExtensions.glClientActiveTextureARB(GL_TEXTURE0_ARB);

    // Four different values, each exact in binary floating point, so plain equality holds and a
    // swapped component shows.
    glExtensions.glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, 3, 1.5f, -2.0f, 0.25f, 7.0f);
    auto getEnv = reinterpret_cast<PFNGLGETPROGRAMENVPARAMETERFVARBPROC>(
        wglGetProcAddress("glGetProgramEnvParameterfvARB"));
    ASSERT_NE(getEnv, nullptr);
    GLfloat value[4] = {};
    getEnv(GL_VERTEX_PROGRAM_ARB, 3, value);
    EXPECT_EQ(value[0], 1.5f);
    EXPECT_EQ(value[1], -2.0f);
    EXPECT_EQ(value[2], 0.25f);
    EXPECT_EQ(value[3], 7.0f);
}

TEST_F(DriverExtensions, ASecondRunChangesNoFlag) {
    initExtensions();
    // This must be a copy: the second run writes to the same global, and a reference would compare
    // the record with itself.
    const GLExtensions first = glExtensions;
    const std::optional<std::string> report = readFileText("extension.txt");
    initExtensions();
    EXPECT_EQ(readFileText("extension.txt"), report);
#define CHECK_FLAG(name) EXPECT_EQ(first.name, glExtensions.name) << #name;
    VELMORA_EXTENSION_FLAGS(CHECK_FLAG)
#undef CHECK_FLAG
    EXPECT_EQ(first.maxTextureUnits, glExtensions.maxTextureUnits);
    EXPECT_EQ(first.glProgramStringARB, glExtensions.glProgramStringARB);
}

TEST_F(DriverExtensions, FlagsMatchTheDriverString) {
    initExtensions();
    const std::string gl = glString(GL_EXTENSIONS);
    // Every GL test of the table against what this driver lists (our layer
    // has no WGL string, so the WGL tests must all fail).
    const auto has = [](const std::string& string, const char* text) {
        // A null text stands for no condition, so a row without a second text is decided by its
        // first alone.
        return text == nullptr || string.find(text) != std::string::npos;
    };
// The row's first argument is turned into text: "gl" lets the string search decide, while any
// other word makes the expected value false.
#define CHECK_TEST(where, text, secondText, flag, entries)                            \
    EXPECT_EQ(glExtensions.flag,                                                  \
              std::string(#where) == "gl" && has(gl, text)   && has(gl, secondText)) \
        << text;
// This kind of row names no flag, so the glActiveTextureARB pointer stands in: it must be set
// exactly when the texts are listed.
#define CHECK_UNIT_TEST(where, text, secondText, entries)                                \
    EXPECT_EQ(glExtensions.glActiveTextureARB != nullptr, has(gl, text) && has(gl, secondText)) \
        << text;
#define NO_ENTRY(type, name)
    VELMORA_EXTENSION_TESTS(CHECK_TEST, CHECK_UNIT_TEST, NO_ENTRY)
#undef NO_ENTRY
#undef CHECK_UNIT_TEST
#undef CHECK_TEST
}

}  // namespace
