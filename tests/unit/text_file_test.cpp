// Reading program texts from disk: exact bytes, line ends as a Windows
// text-mode read gives them, and files that cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/resources/text_file.h"
#include "support/scratch_folder.h"

namespace {

// Writes small program files into a scratch folder and checks what readTextFile hands back: the
// text with CR LF turned into LF and a NUL after it, or null with an error code. The fixture's
// helpers replace the one file at path, so a test can run many cases against the same name. Two
// further tests need no file and check the messages that formatTextFileError builds for those
// codes. The members depend on their order: scratch must be constructed before folder and path,
// which are taken from it.
class ProgramTextFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
    void write(const std::string& bytes) {
        // Opening with "wb" empties the file, so nothing of the previous case is left behind.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // An empty text passes too: fwrite returns 0, which equals the size.
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    // A file that claims size bytes without holding them on disk.
    void writeSparse(off_t size) {
        // O_TRUNC drops the old content first, so the bytes that ftruncate then adds all read back
        // as zeros.
        const int descriptor = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(ftruncate(descriptor, size), 0);
        close(descriptor);
    }
    ScratchFolder scratch;
    const std::string folder = scratch.path();
    const std::string path = scratch.file("program.vp");
};

TEST_F(ProgramTextFile, ReturnsTheBytesFollowedByOneNul) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // Only a CR directly before an LF is dropped, and the result is not scanned again: in
    // "A\r\r\nB" the second CR goes and the first stays, giving "A\r\nB". The strings with a NUL
    // inside need their length of 5 spelled out, or they would end after "AB".
    const Case cases[] = {
        {"empty", "", ""},
        {"one byte", "!", "!"},
        {"no CR", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n",
         "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n"},
        {"no final line end", "!!ARBfp1.0\nEND", "!!ARBfp1.0\nEND"},
        {"CR LF", "!!ARBvp1.0\r\nEND\r\n", "!!ARBvp1.0\nEND\n"},
        {"lone CR kept", "A\rB\r", "A\rB\r"},
        {"CR CR LF", "A\r\r\nB", "A\r\nB"},
        {"LF CR", "A\n\rB", "A\n\rB"},
        {"CR LF at the very end", "END\r\n", "END\n"},
        {"bytes above 127", std::string("# \xE4\xF6\xFC\xFF\n"), std::string("# \xE4\xF6\xFC\xFF\n")},
        {"NUL inside", std::string("AB\0CD", 5), std::string("AB\0CD", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.bytes);
        // Starts as an error, so that finding none afterwards proves a successful read sets it.
        TextFileError error = TextFileError::cannotOpen;
        char* text = readTextFile(path.c_str(), &error);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(error, TextFileError::none);
        // The length is passed explicitly because a plain conversion would stop at the NUL inside
        // "AB\0CD".
        EXPECT_EQ(std::string(text, c.expected.size()), c.expected);
        EXPECT_EQ(text[c.expected.size()], '\0');
        // The caller owns the text and releases it with free, not delete.
        std::free(text);
    }
}

TEST_F(ProgramTextFile, TheLargestAllowedTextArrivesWhole) {
    std::string bytes;
    // A line has at most 17 characters, so the loop ends between 65504 and 65520 bytes. The resize
    // below therefore only pads with '#' and never cuts a line. With no CR or NUL in the text,
    // strlen must give the full 65536.
    for (int i = 0; bytes.size() < 65536 - 32; ++i) {
        bytes += "ADD r" + std::to_string(i % 32) + ", r0, r1;\n";
    }
    bytes.resize(65536, '#');
    write(bytes);
    char* text = readTextFile(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), bytes.size());
    EXPECT_EQ(std::string(text), bytes);
    std::free(text);
}

// The accepting side of the limit: 65536 bytes are read, while 65537 are refused in the test
// below.
TEST_F(ProgramTextFile, SizeLimitIsInclusive) {
    writeSparse(65536);
    char* text = readTextFile(path.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '\0');  // zeros throughout
    std::free(text);
}

TEST_F(ProgramTextFile, FilesThatCannotBeReadGiveNoText) {
    // Past 64 KiB no real program lies, and texts of a megabyte take drivers'
    // compilers down.
    struct Case {
        const char* name;
        off_t sparseSize;  // -1: no file at all
        TextFileError expected;
    };
    // The 65537 row pins the limit to the byte. The cast in the last row comes before the shift,
    // since an int cannot hold 1 << 40.
    const Case cases[] = {
        {"missing", -1, TextFileError::cannotOpen},
        {"one byte over 64 KiB", 65537, TextFileError::tooLarge},
        {"a megabyte", 1000000, TextFileError::tooLarge},
        {"absurdly large", off_t(1) << 40, TextFileError::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's file, so that "missing" holds wherever it stands in the
        // table. On the first pass there is nothing to remove, and the result is ignored.
        unlink(path.c_str());
        if (c.sparseSize >= 0) {
            writeSparse(c.sparseSize);
        }
        TextFileError error = TextFileError::none;
        EXPECT_EQ(readTextFile(path.c_str(), &error), nullptr);
        EXPECT_EQ(error, c.expected);
        // The error argument is optional; without it a failure still gives null.
        EXPECT_EQ(readTextFile(path.c_str()), nullptr);
    }
}

// On Linux a folder can often be opened for reading and fails only at a later step, so the test
// asks for some error without fixing which.
TEST_F(ProgramTextFile, AFolderIsNotAProgram) {
    TextFileError error = TextFileError::none;
    EXPECT_EQ(readTextFile(folder.c_str(), &error), nullptr);
    EXPECT_NE(error, TextFileError::none);
}

TEST(TextFileMessages, NameTheFileAndWhatWentWrong) {
    struct Case {
        TextFileError error;
        const char* expected;
    };
    // The first three codes share one text, because the user is told the same thing whichever step
    // failed. The 65536 in the tooLarge text is the limit that the size tests above check.
    const Case cases[] = {
        {TextFileError::cannotOpen, "cannot read program file ./programs/phong.vp.\nprogram will exit..."},
        {TextFileError::cannotMeasure, "cannot read program file ./programs/phong.vp.\nprogram will exit..."},
        {TextFileError::cannotRead, "cannot read program file ./programs/phong.vp.\nprogram will exit..."},
        {TextFileError::tooLarge,
         "program file ./programs/phong.vp is larger than 65536 bytes.\nprogram will exit..."},
        {TextFileError::noMemory,
         "not enough memory to read program file ./programs/phong.vp.\nprogram will exit..."},
    };
    for (const Case& c : cases) {
        char message[256];
        formatTextFileError(message, sizeof message, "./programs/phong.vp", c.error);
        EXPECT_STREQ(message, c.expected);
    }
}

TEST(TextFileMessages, ALongPathIsCutNotOverrun) {
    const std::string path(600, 'p');
    char message[64];
    std::memset(message, 'x', sizeof message);
    // The size passed is 40 although the array has 64, which leaves room to see an overrun: 25
    // characters of text and 14 of the path fill 39, the NUL takes index 39, and index 40 must
    // keep its 'x'.
    formatTextFileError(message, 40, path.c_str(), TextFileError::cannotOpen);
    EXPECT_EQ(std::strlen(message), 39u);
    EXPECT_EQ(message[40], 'x');

    // Cut inside the ending: the message is still the whole text's start.
    std::memset(message, 'x', sizeof message);
    // Room for 35 characters and the NUL, which ends the text right after "program" in its second
    // line.
    formatTextFileError(message, 36, "p", TextFileError::cannotOpen);
    EXPECT_STREQ(message, "cannot read program file p.\nprogram");
    EXPECT_EQ(message[36], 'x');
}

}  // namespace
