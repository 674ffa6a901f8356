// GPU program loading on the real driver: accepted programs stay bound,
// refused ones end the process with the driver's error position.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/gl_extensions.h"
#include "framework/resources/gpu_program.h"
#include "framework/resources/text_file.h"
#include "support/driver_error_position.h"

namespace {

// Feeds small ARB programs to loadGpuProgram through a file in a temporary folder, then asks the
// driver what is bound and whether it found an error. A refusal ends the process, so those cases
// run as death tests, and the expected message is built from the position driverErrorPosition
// gives for the same text instead of a fixed number. The fixture passes its folder to the re-run
// child through an environment variable. The last two tests turn to the program files in the
// source tree and to the loader that takes no path.
const char* const vertexMessage = "error in vertex program at offset %d.\nprogram will exit...";
const char* const fragmentMessage = "error in fragment program at offset %d.\nprogram will exit...";

const char* const acceptedVertexProgram =
    "!!ARBvp1.0\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "DP4 result.position.x, mvp[0], vertex.position;\n"
    "DP4 result.position.y, mvp[1], vertex.position;\n"
    "DP4 result.position.z, mvp[2], vertex.position;\n"
    "DP4 result.position.w, mvp[3], vertex.position;\n"
    "MOV result.color, vertex.color;\n"
    "END\n";

const char* const acceptedFragmentProgram =
    "!!ARBfp1.0\n"
    "TEMP base;\n"
    "TEX base, fragment.texcoord[0], texture[0], 2D;\n"
    "MUL result.color, base, fragment.color;\n"
    "END\n";

// Asks the driver for the program name bound to a target, independently of what the loader stored.
// The result starts at -1, so a query that writes nothing cannot pass for 0, the default program.
GLint boundProgram(GLenum target) {
    auto getProgramiv =
        reinterpret_cast<PFNGLGETPROGRAMIVARBPROC>(wglGetProcAddress("glGetProgramivARB"));
    GLint binding = -1;
    getProgramiv(target, GL_PROGRAM_BINDING_ARB, &binding);
    return binding;
}

// EXPECT_EXIT reads its expected text as a regular expression, so special characters need a
// backslash to match themselves: "[error]" becomes "\[error\]".
std::string escaped(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::strchr(".[]()*+?{}|^$\\", c)) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

// Our layer echoes a box to standard error as "[caption] text".
std::string echoed(const char* caption, const std::string& text) {
    // The caption brings brackets of its own, so "[error]" is expected as "[[error]] " followed by
    // the text.
    return escaped("[" + std::string(caption) + "] " + text);
}

// Puts the position into the loader's own format: 12 with vertexMessage gives "error in vertex
// program at offset 12." and then the exit line.
std::string echoedRefusal(const char* format, GLint position) {
    char text[256];
    std::snprintf(text, sizeof text, format, static_cast<int>(position));
    return echoed("[error]", text);
}

// An array keeps the bytes behind the embedded NUL, where a const char* taken as a C string would
// end. Its sizeof also counts the closing terminator, which the case using it subtracts.
const char programWithNul[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\n\0END\n";

// Gives each test a folder and the path of one program file in it. Detection and the death test
// settings are done once per process, so a re-run child repeats them before its test starts.
class ProgramLoading : public testing::Test {
protected:
    static void SetUpTestSuite() {
        initExtensions();
        // A box must not wait for an answer in the child a death test makes.
        setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
        // A forked child would share the parent's X connection and crash in
        // the exit handlers; a fresh process makes its own context.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void SetUp() override {
        ASSERT_TRUE(glExtensions.hasARBVertexProgram);
        ASSERT_TRUE(glExtensions.hasARBFragmentProgram);
        // The death test's child runs the test again from the start and
        // must find the files its parent wrote.
        if (const char* inherited = std::getenv(folderVariable)) {
            folder = inherited;
        } else {
            // mkdtemp replaces the X characters in place, so this has to be a writable array and
            // not a pointer to a literal.
            char pattern[] = "/tmp/gpu-program-XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            folder = pattern;
            // setenv copies the value, so the local array may go out of scope. Children started
            // later inherit the variable and take the branch above.
            setenv(folderVariable, pattern, 1);
        }
        path = folder + "/program.txt";
    }
    void TearDown() override {
        // If the variable stayed set, the next test in this process would take the folder removed
        // here for an inherited one.
        unsetenv(folderVariable);
        unlink(path.c_str());
        // rmdir only removes an empty folder, so the program file has to be unlinked first.
        rmdir(folder.c_str());
    }
    static constexpr const char* folderVariable = "GPU_PROGRAM_TEST_FOLDER";
    // Binary mode and an explicit length bring CR LF pairs and NUL bytes to the file unchanged,
    // which the line-end and NUL cases depend on.
    void write(const std::string& bytes) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string folder;
    std::string path;
};

TEST_F(ProgramLoading, AcceptedProgramsStayBound) {
    struct Case {
        GLenum target;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {GL_VERTEX_PROGRAM_ARB, acceptedVertexProgram, vertexMessage},
        {GL_FRAGMENT_PROGRAM_ARB, acceptedFragmentProgram, fragmentMessage},
        // The same program with Windows line ends.
        {GL_VERTEX_PROGRAM_ARB, "!!ARBvp1.0\r\nMOV result.position, vertex.position;\r\nEND\r\n",
         vertexMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        uint32_t id = 0;
        loadGpuProgram(true, c.target, path.c_str(), id, c.message);
        EXPECT_NE(id, 0u);
        GLint position = 0;
        glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        // The driver reports -1 when the last program string was accepted; 0 would already be an
        // error, at the first character.
        EXPECT_EQ(position, -1);
        EXPECT_EQ(boundProgram(c.target), static_cast<GLint>(id));
    }
}

TEST_F(ProgramLoading, AReloadGetsANewNameAndLeavesItBound) {
    write(acceptedVertexProgram);
    uint32_t id = 0;
    loadGpuProgram(true, GL_VERTEX_PROGRAM_ARB, path.c_str(), id, vertexMessage);
    // The second load writes to the same variable, so the first name has to be kept for the
    // comparison.
    const uint32_t first = id;
    loadGpuProgram(true, GL_VERTEX_PROGRAM_ARB, path.c_str(), id, vertexMessage);
    EXPECT_NE(id, first);
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), static_cast<GLint>(id));
}

TEST_F(ProgramLoading, WithoutSupportNothingHappens) {
    // Not even the missing file is noticed.
    const std::string missing = folder + "/missing.vp";
    // Read beforehand because an earlier test in this process may have left a program bound; the
    // check is for no change, not for 0.
    const GLint bound = boundProgram(GL_VERTEX_PROGRAM_ARB);
    uint32_t id = 0;
    loadGpuProgram(false, GL_VERTEX_PROGRAM_ARB, missing.c_str(), id, vertexMessage);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), bound);
}

TEST_F(ProgramLoading, RefusedProgramsEndWithTheDriversPosition) {
    struct Case {
        const char* name;
        GLenum target;
        std::string fileBytes;
        std::string handedOver;  // what the driver sees, the reference for the position
        const char* message;
    };
    const Case cases[] = {
        {"error at the first character", GL_VERTEX_PROGRAM_ARB, "XYZvp1.0\nEND\n", "XYZvp1.0\nEND\n",
         vertexMessage},
        {"empty file", GL_VERTEX_PROGRAM_ARB, "", "", vertexMessage},
        {"bad instruction", GL_FRAGMENT_PROGRAM_ARB, "!!ARBfp1.0\nMOV result.color, 1;\nBOGUS;\nEND\n",
         "!!ARBfp1.0\nMOV result.color, 1;\nBOGUS;\nEND\n", fragmentMessage},
        // Positions count in the text as a Windows text-mode read gives it.
        {"CR LF line ends", GL_FRAGMENT_PROGRAM_ARB,
         "!!ARBfp1.0\r\n# note\r\nMOV result.color, 1;\r\nBOGUS;\r\nEND\r\n",
         "!!ARBfp1.0\n# note\nMOV result.color, 1;\nBOGUS;\nEND\n", fragmentMessage},
        {"text after a NUL is not handed over", GL_VERTEX_PROGRAM_ARB,
         std::string(programWithNul, sizeof programWithNul - 1),
         "!!ARBvp1.0\nMOV result.position, vertex.position;\n", vertexMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLint position = driverErrorPosition(c.target, c.handedOver);
        // Position 0 is a genuine refusal, while -1 would mean the driver accepts the text and the
        // case tests nothing.
        ASSERT_GE(position, 0);
        write(c.fileBytes);
        uint32_t id = 0;
        // The load runs in the child, which must exit with code 1 and print the message. Nothing
        // it writes to id reaches this process.
        EXPECT_EXIT(loadGpuProgram(true, c.target, path.c_str(), id, c.message),
                    testing::ExitedWithCode(1), echoedRefusal(c.message, position));
    }
}

TEST_F(ProgramLoading, AnUnreadableFileIsNamedNotHandedOver) {
    const std::string missing = folder + "/no-such-program.vp";
    uint32_t id = 0;
    EXPECT_EXIT(loadGpuProgram(true, GL_VERTEX_PROGRAM_ARB, missing.c_str(), id, vertexMessage),
                testing::ExitedWithCode(1),
                echoed("[error]", "cannot read program file " + missing + ".\nprogram will exit..."));
    // A folder opens on Linux; whatever it measures as, it is refused by name.
    EXPECT_EXIT(loadGpuProgram(true, GL_FRAGMENT_PROGRAM_ARB, folder.c_str(), id, fragmentMessage),
                testing::ExitedWithCode(1), escaped("[[error]] ") + ".*" + escaped(folder));
}

TEST_F(ProgramLoading, TheProgramsShippedCompile) {
    struct Case {
        const char* file;
        GLenum target;
    };
    const Case cases[] = {
        {"/programs/phong.vp", GL_VERTEX_PROGRAM_ARB},
        {"/programs/phong.fp", GL_FRAGMENT_PROGRAM_ARB},
        {"/programs/envdot3.vp", GL_VERTEX_PROGRAM_ARB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(VELMORA_SOURCE_DIR) + c.file;
        char* text = readTextFile(file.c_str());
        ASSERT_NE(text, nullptr);
        // An EXPECT does not leave the loop, so after a refusal the text is still freed and the
        // remaining files are still checked.
        EXPECT_EQ(driverErrorPosition(c.target, text), -1);
        std::free(text);
    }
}

TEST_F(ProgramLoading, TheSharedVertexLoaderReadsTheConfiguredFile) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // loadVertexProgram takes no path and its file is found from the working directory, so the
    // process enters the source tree for this call and returns before the checks.
    ASSERT_EQ(chdir(VELMORA_SOURCE_DIR), 0);
    loadVertexProgram();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_NE(vertexProgramId, 0u);
    EXPECT_EQ(boundProgram(GL_VERTEX_PROGRAM_ARB), static_cast<GLint>(vertexProgramId));
}

}  // namespace
