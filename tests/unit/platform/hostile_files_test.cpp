// Hostile files through the real readers: FIFOs, folders and devices in
// place of data files, pictures and meshes that claim gigabytes in a few
// bytes or over sparse files, and files that are there but cannot be read.
// Each case asserts the exact message the user is shown.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "framework/geometry/mesh_files.h"
#include "framework/gl/extension_detection.h"
#include "framework/resources/dib_load.h"
#include "framework/files/temporary_files.h"
#include "framework/resources/text_file.h"
#include "support/child_text.h"
#include "support/hostile_files.h"
#include "support/scratch_folder.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves terabytes of address space, so no limit can be set
// under it.
constexpr bool canLimitMemory = false;
#else
constexpr bool canLimitMemory = true;
#endif

// A reader that read whole files would need far more than this for the
// gigabyte files below.
constexpr rlim_t memoryLimit = rlim_t(1) << 30;

// The number serves as both the group and the user id that inChild switches to, so a child run
// this way has neither root's rights nor root's groups.
constexpr uint32_t nobody = 65534;

// Runs what in a child process (with 1 GB of address space, or as nobody
// when asked) and returns the text it produced.
std::string inChild(const std::function<std::string()>& what, bool limitMemory, bool asNobody) {
    return textOfChild([&] {
        if (limitMemory) {
            const rlimit limit = {memoryLimit, memoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (asNobody && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        }
        return what();
    });
}

// Each test gets its own scratch folder, and the files a case puts at a path are the only thing
// the readers under test are pointed at, apart from devices named directly.
class HostileFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        // Readable by nobody, for the cases run under that user.
        chmod(scratch.path().c_str(), 0755);
        // pictureBox reads the boxes from standard error, so this has to be set before any loader
        // runs. Children made by fork inherit it.
        setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    }
    std::string path(const std::string& name) const { return scratch.file(name); }

    ScratchFolder scratch;
};

// What the picture loader's box says, from the first box on.
std::string pictureBox(const std::string& file) {
    // The capture spans only the load. Anything logged before the first "[Error] " is dropped, and
    // the size of a loaded picture is added to the box text, so a picture that loads but also
    // shows a box matches neither a plain box nor a plain "(loaded 8 x 8)".
    testing::internal::CaptureStderr();
    DibImage* image = loadDibImage(file.c_str());
    const std::string all = testing::internal::GetCapturedStderr();
    const size_t first = all.find("[Error] ");
    std::string box = first == std::string::npos ? std::string() : all.substr(first);
    if (image != nullptr) box += "(loaded " + std::to_string(image->width) + " x " + std::to_string(image->height) + ")";
    freeDibImage(image);
    return box;
}

// The same box is expected for a folder, a device and a FIFO as for a file that cannot be opened,
// and it ends with two line breaks.
std::string openFailedBox(const std::string& file) {
    return "[Error] Failed to open DIB file " + file + ".\n\n";
}

TEST_F(HostileFiles, PicturesGetTheLoadersBoxOrLoadWithoutReadingWhatTheHeadersDoNotName) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        std::string box;  // "" for the file itself: the open-failure box naming it
        // Marks the cases whose file is larger than the 1 GB the child may use, so that reading
        // the whole file fails instead of merely being slow.
        bool needsMemoryLimit;
    };
    const std::string loaded8 = "(loaded 8 x 8)";
    // The sizes sit around the accepted 4096 x 4096, which is 16,777,216 pixels. One more column
    // makes 4097 x 4096 = 16,781,312 and is refused, as are the long thin shapes of 70,000,000 and
    // 67,108,864 pixels, so a small width or height does not get a picture past the bound.
    const Case cases[] = {
        {"1 x 70,000,000, run-length coded",
         [](const std::string& p) { return hostile::writeBytes(p, hostile::rlePicture(1, 70000000)); },
         "[Error] Out of memory.\n", false},
        {"67,108,864 x 1, run-length coded",
         [](const std::string& p) { return hostile::writeBytes(p, hostile::rlePicture(67108864, 1)); },
         "[Error] Out of memory.\n", false},
        {"4096 x 4096, the largest accepted",
         [](const std::string& p) { return hostile::writeBytes(p, hostile::rlePicture(4096, 4096)); },
         "(loaded 4096 x 4096)", false},
        {"4097 x 4096, one column too many",
         [](const std::string& p) { return hostile::writeBytes(p, hostile::rlePicture(4097, 4096)); },
         "[Error] Out of memory.\n", false},
        {"8 x 8 followed by 2 GB of nothing",
         [](const std::string& p) {
             // The file is sparse, so its 2 GB take almost no disk space. It is twice the child's
             // address space, and the picture loads only if the reader stops at what the headers
             // name.
             return hostile::writeSparse(p, hostile::smallPicture(), uint64_t(2) << 30);
         },
         loaded8, true},
        {"8 x 8 whose pixels lie past 3 GB",
         [](const std::string& p) { return hostile::writePictureAtOffset(p, 3u << 30); }, loaded8, true},
        {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("picture.bmp");
        // An earlier case may have left a folder at this path, which a plain remove of a file
        // would not clear; the case's own maker needs the path free.
        ASSERT_EQ(std::system(("rm -rf '" + file + "'").c_str()), 0);
        ASSERT_TRUE(c.make(file));
        const std::string expected = c.box.empty() ? openFailedBox(file) : c.box;
        // Where no limit can be set the case still runs, in this process, and checks the message
        // but not the memory used.
        if (c.needsMemoryLimit && canLimitMemory) {
            EXPECT_EQ(inChild([&] { return pictureBox(file); }, true, false), expected);
        } else {
            EXPECT_EQ(pictureBox(file), expected);
        }
    }
}

TEST_F(HostileFiles, ADeviceThatNeverEndsIsNoPicture) {
    if (!canLimitMemory) GTEST_SKIP() << "a reader that read it to the end would take all memory";
    // The device opens and delivers zero bytes without end, so waiting for an end of file would
    // exhaust the child's 1 GB. The expected box is the one for a failed open, not one about a bad
    // format.
    EXPECT_EQ(inChild([] { return pictureBox("/dev/zero"); }, true, false), openFailedBox("/dev/zero"));
}

TEST_F(HostileFiles, AFifoInPlaceOfAPictureIsRefusedWithoutOpeningIt) {
    const std::string file = path("fifo.bmp");
    // The FIFO is given a complete small picture. A loader that did read from it would therefore
    // load 8 x 8, and the box comparison would fail as well as the check on taken.
    hostile::BaitedFifo fifo(file, hostile::smallPicture());
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(pictureBox(file), openFailedBox(file));
    EXPECT_FALSE(fifo.taken());
}

// Success and failure come back as one string: the text that was read in "(read: ...)", or the
// message for the error code. The text belongs to the caller and is released with free after it
// has been copied.
std::string programMessage(const std::string& file) {
    TextFileError error = TextFileError::none;
    char* text = readTextFile(file.c_str(), &error);
    if (text != nullptr) {
        const std::string read = std::string("(read: ") + text + ")";
        std::free(text);
        return read;
    }
    char message[512];
    formatTextFileError(message, sizeof message, file.c_str(), error);
    return message;
}

TEST_F(HostileFiles, AFolderOrFifoAsAProgramFileCannotBeRead) {
    const std::string folder = path("folder.vp");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(programMessage(folder), "cannot read program file " + folder + ".\nprogram will exit...");

    const std::string file = path("fifo.vp");
    // A program that could be read without error is offered, so the refusal can only come from the
    // file's kind and not from its content.
    const std::string program = "!!ARBvp1.0\nEND\n";
    hostile::BaitedFifo fifo(file, std::vector<unsigned char>(program.begin(), program.end()));
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(programMessage(file), "cannot read program file " + file + ".\nprogram will exit...");
    EXPECT_FALSE(fifo.taken());
}

// What a file holds, or "(not a file)" for anything that is not one.
std::string fileText(const std::string& file) {
    struct stat status;
    // lstat looks at the path itself, so a link counts as "(not a file)" even when its target is a
    // file. The kind is checked before fopen because opening a FIFO for reading would wait for a
    // writer.
    if (lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "(not a file)";
    std::string text;
    // A regular file that cannot be opened gives an empty string, the same as an empty file.
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
    }
    return text;
}

// The report never waits on what is at its path, never writes through a
// link, and leaves no file of its own behind.
TEST_F(HostileFiles, WhateverIsAtTheReportPathIsReplacedNotWrittenThrough) {
    const std::string report = path("extension.txt");
    // The link targets live in a second folder, so that the listing of the scratch folder at the
    // end of each case shows the report and nothing else.
    ScratchFolder outside;
    ASSERT_FALSE(outside.path().empty());
    const std::string kept = outside.file("kept.txt");
    const std::string absent = outside.file("absent.txt");
    struct Case {
        const char* what;
        std::function<bool()> make;
        bool written;              // the report took the path's place
        std::string keptAfter;     // what kept.txt holds afterwards
    };
    const Case cases[] = {
        {"nothing", [] { return true; }, true, "(not a file)"},
        {"an older report", [&] { return hostile::writeBytes(report, {'o', 'l', 'd'}); }, true,
         "(not a file)"},
        {"a FIFO", [&] { return mkfifo(report.c_str(), 0644) == 0; }, true, "(not a file)"},
        {"a dangling link", [&] { return symlink(absent.c_str(), report.c_str()) == 0; }, true,
         "(not a file)"},
        {"a link to a file elsewhere",
         [&] { return hostile::writeBytes(kept, {'k', 'e', 'p', 't'}) && symlink(kept.c_str(), report.c_str()) == 0; },
         true, "kept"},
        {"a link to a device", [&] { return symlink("/dev/null", report.c_str()) == 0; }, true,
         "(not a file)"},
        {"a folder", [&] { return mkdir(report.c_str(), 0755) == 0; }, false, "(not a file)"},
    };
    // The null entry stands between two real ones on purpose: it has to add nothing and must not
    // end the list, so four entries give "Vendor1.1GL_ARB_vertex_program".
    const char* const strings[] = {"Vendor", "1.1", nullptr, "GL_ARB_vertex_program"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The link targets are cleared too. Otherwise kept.txt from one case would still be there
        // in the next and its keptAfter would not hold.
        ASSERT_EQ(std::system(("rm -rf '" + report + "' '" + kept + "' '" + absent + "'").c_str()), 0);
        ASSERT_TRUE(c.make());
        struct stat before;
        // before holds values only when something is at the path. The inode check below reads it
        // only in the folder case, where the maker has just put one there.
        const bool existed = lstat(report.c_str(), &before) == 0;
        // Holds a FIFO's other end open, so that a writer that opened it
        // would write instead of waiting for ever.
        const int fifoEnd = existed && S_ISFIFO(before.st_mode) ? open(report.c_str(), O_RDONLY | O_NONBLOCK) : -1;

        EXPECT_EQ(writeExtensionReport(report.c_str(), strings, 4), c.written);
        if (c.written) {
            // fileText does not follow links, so this proves two things at once: the text is
            // complete, and a link, FIFO or device at the path has given way to a regular file.
            EXPECT_EQ(fileText(report), "Vendor1.1GL_ARB_vertex_program");
        } else {
            struct stat after;
            ASSERT_EQ(lstat(report.c_str(), &after), 0);
            // The same inode shows that the folder was left in place, not removed and made again.
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        if (fifoEnd >= 0) {
            char byte;
            // With the non-blocking end, read gives 0 when no writer has the FIFO open and -1 when
            // one has but wrote nothing. Only a byte actually written gives 1.
            EXPECT_LE(read(fifoEnd, &byte, 1), 0) << "the report was written into the FIFO";
            close(fifoEnd);
        }
        EXPECT_EQ(fileText(kept), c.keptAfter);
        struct stat status;
        EXPECT_NE(lstat(absent.c_str(), &status), 0) << "a dangling link's target was made";
        // A temporary file left behind, under whatever name, would appear as a second entry here.
        EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"extension.txt"});
    }
}

// The same, run by a user other than root, as root may write any file: a
// read-only report is kept, and in a folder that user may not write, the
// report that user may write is rewritten in place (same file) while
// nothing else at the path is opened.
TEST_F(HostileFiles, AReportAnotherUserMayNotReplaceIsKeptOrRewrittenInPlace) {
    const std::string report = path("extension.txt");
    ScratchFolder outside;
    ASSERT_FALSE(outside.path().empty());
    // The child running as nobody must be able to pass through this folder. If it could not, the
    // linked file would be out of reach anyway and the link cases would prove nothing.
    ASSERT_EQ(chmod(outside.path().c_str(), 0755), 0);
    const std::string kept = outside.file("kept.txt");
    struct Case {
        const char* what;
        // Set on the scratch folder only after the case's file has been made. 0555 forbids making,
        // renaming or removing entries there, which leaves rewriting in place as the only way to
        // update the report.
        mode_t folderMode;
        std::function<bool()> make;
        std::string written;    // what the report holds afterwards; "" if not written
        std::string keptAfter = "(not a file)";
    };
    const std::string fresh = "Vendor1.1GL_ARB_vertex_program";
    auto oldReport = [&](mode_t mode) {
        // The text is written first and the mode set afterwards, since an ordinary user could not
        // open a 0444 file for writing. chmod also gives the exact mode, whatever the umask.
        return hostile::writeBytes(report, {'o', 'l', 'd'}) && chmod(report.c_str(), mode) == 0;
    };
    // Only a writable regular file with no second name is rewritten. The read-only report in a
    // 0777 folder could be replaced by a rename, yet is to be kept, because its mode says it must
    // not change.
    const Case cases[] = {
        {"a read-only report in a folder it may write", 0777, [&] { return oldReport(0444); }, ""},
        {"a writable report in a folder it may not write", 0555, [&] { return oldReport(0666); }, fresh},
        {"a read-only report in a folder it may not write", 0555, [&] { return oldReport(0444); }, ""},
        {"nothing, in a folder it may not write", 0555, [] { return true; }, ""},
        {"a FIFO, in a folder it may not write", 0555, [&] { return mkfifo(report.c_str(), 0666) == 0; }, ""},
        {"a link to a writable file elsewhere, in a folder it may not write", 0555,
         [&] {
             return hostile::writeBytes(kept, {'k', 'e', 'p', 't'}) && chmod(kept.c_str(), 0666) == 0 &&
                    symlink(kept.c_str(), report.c_str()) == 0;
         },
         "", "kept"},
        {"a hard link to a writable file elsewhere, in a folder it may not write", 0555,
         [&] {
             // A hard link passes as a regular file and lstat shows nothing odd about its kind.
             // What sets it apart is its second name: writing the report in place would change
             // kept.txt too.
             return hostile::writeBytes(kept, {'k', 'e', 'p', 't'}) && chmod(kept.c_str(), 0666) == 0 &&
                    link(kept.c_str(), report.c_str()) == 0;
         },
         "", "kept"},
        {"a link to a device, in a folder it may not write", 0555,
         [&] { return symlink("/dev/null", report.c_str()) == 0; }, ""},
    };
    const char* const strings[] = {"Vendor", "1.1", nullptr, "GL_ARB_vertex_program"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        ASSERT_EQ(std::system(("rm -rf '" + report + "' '" + kept + "'").c_str()), 0);
        ASSERT_TRUE(c.make());
        ASSERT_EQ(chmod(scratch.path().c_str(), c.folderMode), 0);
        struct stat before;
        const bool existed = lstat(report.c_str(), &before) == 0;
        // For the hard link this is "kept", for a symbolic link or FIFO "(not a file)". The same
        // value is expected again when nothing was written.
        const std::string beforeText = fileText(report);
        const int fifoEnd = existed && S_ISFIFO(before.st_mode) ? open(report.c_str(), O_RDONLY | O_NONBLOCK) : -1;

        const std::string result = inChild(
            [&] {
                // A FIFO opened for writing while its other end is held would
                // not make the child wait; a timer bounds any other wait.
                alarm(10);
                // The result has to travel as text, because the child's return value cannot reach
                // the parent in any other way through inChild.
                return std::string(writeExtensionReport(report.c_str(), strings, 4) ? "written" : "not written");
            },
            false, true);
        // Write permission is given back before the checks, so that the next case can clear the
        // folder even when the tests run as an ordinary user.
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        EXPECT_EQ(result, c.written.empty() ? "not written" : "written");
        struct stat after;
        // This covers the empty path as well: where nothing was before, nothing may have been
        // made.
        EXPECT_EQ(lstat(report.c_str(), &after) == 0, existed);
        if (existed) {
            // Kept or rewritten, the report is the file that was there.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(fileText(report), c.written.empty() ? beforeText : c.written);
        }
        if (fifoEnd >= 0) {
            char byte;
            EXPECT_LE(read(fifoEnd, &byte, 1), 0) << "the report was written into the FIFO";
            close(fifoEnd);
        }
        EXPECT_EQ(fileText(kept), c.keptAfter);
        EXPECT_EQ(folderEntries(scratch.path()),
                  existed ? std::vector<std::string>{"extension.txt"} : std::vector<std::string>{});
    }
}

// A process id that was in use and no longer is.
pid_t endedProcess() {
    // The child ends at once, and waitpid then removes its entry from the process table. Without
    // that wait it would remain as a zombie, whose id still counts as in use.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status;
    waitpid(child, &status, 0);
    return child;
}

// This host's part of a new file's name: this boot's id without its
// dashes, then the process-id space (the inode of its namespace).
std::string thisHost() {
    std::string boot = fileText("/proc/sys/kernel/random/boot_id");
    boot.erase(std::remove_if(boot.begin(), boot.end(), [](char c) { return c == '-' || c == '\n'; }), boot.end());
    struct stat space;
    if (boot.empty() || stat("/proc/self/ns/pid", &space) != 0) return "";
    return boot + "-" + std::to_string(space.st_ino);
}

// Files that a killed run on this host left beside the report are removed
// by a later run once they are old and their process has ended, and
// nothing else is: not another host's or another process-id space's (a
// home folder shared over NFS, containers), not a file just written, not
// the files of a running process, not links or folders of that name, not
// names this code does not make.
TEST_F(HostileFiles, AReportRunRemovesOnlyTheFilesThatEndedRunsOfThisHostLeftBeside) {
    const std::string host = thisHost();
    ASSERT_FALSE(host.empty());
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(getppid());
    const std::string here = "extension.txt." + host + ".";
    ScratchFolder outside;
    ASSERT_FALSE(outside.path().empty());
    const std::string kept = outside.file("kept.txt");
    ASSERT_TRUE(hostile::writeBytes(kept, {'k', 'e', 'p', 't'}));
    struct Entry {
        std::string name;
        char kind;  // 'f' file, 'l' link to kept.txt, 'd' folder
        bool old;   // last written an hour ago, else just now
        bool removed;
    };
    const Entry entries[] = {
        {here + ended + ".0.new", 'f', true, true},
        {here + ended + ".99.new", 'f', true, true},
        {here + ended + ".7.new", 'f', false, false},
        {here + running + ".0.new", 'f', true, false},
        {"extension.txt." + ended + ".0.new", 'f', true, false},
        {"extension.txt.0123456789abcdef0123456789abcdef-" + std::to_string(4026531836u) + "." + ended + ".0.new",
         'f', true, false},
        {here.substr(0, here.size() - 1) + "1." + ended + ".0.new", 'f', true, false},
        {here + ended + ".1.new", 'l', true, false},
        {here + ended + ".2.new", 'd', true, false},
        {here + "0" + ended + ".3.new", 'f', true, false},
        {here + ended + ".100.new", 'f', true, false},
        {here + ended + ".new", 'f', true, false},
        {here + ended + ".4.new.old", 'f', true, false},
        {here + "-" + ended + ".5.new", 'f', true, false},
        {here + "0.6.new", 'f', true, false},
        {"other.txt." + host + "." + ended + ".0.new", 'f', true, false},
    };
    std::vector<std::string> expected = {"extension.txt"};
    for (const Entry& e : entries) {
        const std::string file = path(e.name);
        ASSERT_TRUE(e.kind == 'f'   ? hostile::writeBytes(file, {'x'})
                    : e.kind == 'l' ? symlink(kept.c_str(), file.c_str()) == 0
                                    : mkdir(file.c_str(), 0755) == 0)
            << e.name;
        if (e.old) {
            const timespec anHourAgo = {time(nullptr) - 3600, 0};
            const timespec times[2] = {anHourAgo, anHourAgo};
            ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << e.name;
        }
        if (!e.removed) expected.push_back(e.name);
    }
    const char* const strings[] = {"Vendor"};
    EXPECT_TRUE(writeExtensionReport(path("extension.txt").c_str(), strings, 1));
    std::vector<std::string> after = folderEntries(scratch.path());
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(fileText(kept), "kept");
}

// Where no unnamed file can be made the new file is named after this host
// and process: a name already taken, by a link above all, is passed over, never
// opened.
TEST_F(HostileFiles, TheNamedNewFileNeverOpensANameThatIsTaken) {
    const std::string report = path("extension.txt");
    ScratchFolder outside;
    ASSERT_FALSE(outside.path().empty());
    const std::string kept = outside.file("kept.txt");
    ASSERT_TRUE(hostile::writeBytes(kept, {'k', 'e', 'p', 't'}));
    const std::string prefix = report + "." + thisHost() + "." + std::to_string(getpid()) + ".";
    ASSERT_EQ(symlink(kept.c_str(), (prefix + "0.new").c_str()), 0);
    ASSERT_TRUE(hostile::writeBytes(prefix + "1.new", {'o', 't', 'h', 'e', 'r'}));

    std::string tempPath;
    FileHandle file = createNamedFileBeside(report.c_str(), tempPath);
    ASSERT_TRUE(file);
    EXPECT_EQ(tempPath, prefix + "2.new");
    ASSERT_GE(std::fputs("new", file.get()), 0);
    ASSERT_EQ(std::fflush(file.get()), 0);
    EXPECT_EQ(fileText(kept), "kept");
    EXPECT_EQ(fileText(prefix + "1.new"), "other");
    EXPECT_EQ(fileText(prefix + "2.new"), "new");
}

// A well-formed tetrahedron and a strip over it.
std::vector<unsigned char> goodCnd() {
    // The layout is two 4-byte counts, then 12 bytes for each vertex and 12 for each triangle, all
    // little-endian. Four of each give 8 + 48 + 48 = 104 bytes.
    std::vector<unsigned char> b;
    auto u32 = [&b](uint32_t v) { putLe(b, v, 4); };
    auto f32 = [&b](float f) {
        uint32_t bits;
        // The float's bits are copied into an integer so that putLe can write them in a fixed byte
        // order, whatever the machine's own.
        std::memcpy(&bits, &f, 4);
        putLe(b, bits, 4);
    };
    u32(4);
    u32(4);
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& p : positions) {
        f32(p[0]);
        f32(p[1]);
        f32(p[2]);
    }
    // The corners of every face run counterclockwise seen from outside. For 0, 2, 1 the edges (0,
    // 1, 0) and (1, 0, 0) give the normal (0, 0, -1), away from the fourth vertex.
    const uint32_t triangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& t : triangles) {
        u32(t[0]);
        u32(t[1]);
        u32(t[2]);
    }
    return b;
}

std::vector<unsigned char> goodStrip() {
    std::vector<unsigned char> b;
    // The count takes 4 bytes and each index 2, so this strip is 4 + 4 * 2 = 12 bytes long.
    putLe(b, 4, 4);
    for (uint16_t i : {0, 1, 2, 3}) putLe(b, i, 2);
    return b;
}

// Only the 8 header bytes are made here; writeSparse stretches the file to the size the counts
// call for.
std::vector<unsigned char> cndHeader(uint32_t vertices, uint32_t triangles) {
    std::vector<unsigned char> b;
    putLe(b, vertices, 4);
    putLe(b, triangles, 4);
    return b;
}

// useStrips is part of the text because a strip that cannot be used does not stop the load: 1
// means the strip file was taken, 0 that the mesh is drawn from its separate triangles.
std::string meshMessage(const std::string& base) {
    Mesh m;
    std::string message;
    if (loadMeshFiles(base.c_str(), m, message)) {
        return "(loaded, useStrips " + std::to_string(m.useStrips) + ")";
    }
    return message;
}

TEST_F(HostileFiles, MeshFilesGetTheDamagedMeshMessage) {
    const std::string base = path("m");
    const std::string cnd = base + ".cnd";
    const std::string strip = base + ".strip";
    // Expected for the link to /proc/self/mem. That file opens normally, but reading at its start
    // fails, as nothing is mapped at address 0, so the error arises after the open.
    const std::string unreadable = "cannot read mesh file " + strip + ".\nprogram will exit...";
    const std::string tooMany =
        "mesh file " + cnd + " is damaged: it claims %u vertices, more than the "
        "1048576 a mesh may have.\nprogram will exit...";
    // Puts the claimed count into the text as an unsigned number: 2^31 has to appear as
    // 2147483648, not as a negative value.
    auto claims = [&tooMany](uint32_t vertices) {
        char text[512];
        std::snprintf(text, sizeof text, tooMany.c_str(), vertices);
        return std::string(text);
    };
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string message;
        bool asNobody;
    };
    // Both sparse files are exactly as long as their headers claim, so a comparison of size and
    // claim cannot refuse them and the bound on vertices must. The sizes need 64 bits: 12 * 2^31
    // is a multiple of 2^32 and would become 0 in 32-bit arithmetic, leaving just the 8 header
    // bytes.
    const Case cases[] = {
        {"no strip file: the normal case", [&] { return hostile::writeBytes(cnd, goodCnd()); },
         "(loaded, useStrips 0)", false},
        {"both files", [&] { return hostile::writeBytes(cnd, goodCnd()) && hostile::writeBytes(strip, goodStrip()); },
         "(loaded, useStrips 1)", false},
        {"2^29 vertices over a sparse 6 GB file",
         [&] { return hostile::writeSparse(cnd, cndHeader(1u << 29, 0), 8 + 12 * (uint64_t(1) << 29)); },
         claims(1u << 29), false},
        {"2^31 vertices over a sparse 24 GB file",
         [&] { return hostile::writeSparse(cnd, cndHeader(1u << 31, 0), 8 + 12 * (uint64_t(1) << 31)); },
         claims(1u << 31), false},
        // A strip that does not open is no strip; drawing the separate
        // triangles gives the same mesh.
        {"the strip is a folder",
         [&] { return hostile::writeBytes(cnd, goodCnd()) && mkdir(strip.c_str(), 0755) == 0; },
         "(loaded, useStrips 0)", false},
        {"the strip is a link to itself",
         [&] { return hostile::writeBytes(cnd, goodCnd()) && symlink(strip.c_str(), strip.c_str()) == 0; },
         "(loaded, useStrips 0)", false},
        {"the strip is there but not allowed",
         [&] {
             // Mode 0 does not stop root, so this case runs as nobody. The .cnd file stays
             // readable, which leaves the strip as the only thing refused.
             return hostile::writeBytes(cnd, goodCnd()) && hostile::writeBytes(strip, goodStrip()) &&
                    chmod(strip.c_str(), 0) == 0;
         },
         "(loaded, useStrips 0)", true},
        {"the strip is a device", [&] {
             return hostile::writeBytes(cnd, goodCnd()) && symlink("/dev/zero", strip.c_str()) == 0;
         },
         "(loaded, useStrips 0)", false},
        // One that opened and then fails or falls short is damage.
        {"the strip opens but cannot be read",
         [&] { return hostile::writeBytes(cnd, goodCnd()) && symlink("/proc/self/mem", strip.c_str()) == 0; },
         unreadable, false},
        {"the strip is 2 bytes long",
         [&] { return hostile::writeBytes(cnd, goodCnd()) && hostile::writeBytes(strip, {4, 0}); },
         "mesh file " + strip + " is damaged: it is 2 bytes long, too short for its 4-byte header.\n"
         "program will exit...", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + cnd + "' '" + strip + "'").c_str()), 0);
        ASSERT_TRUE(c.make());
        if (c.asNobody) {
            EXPECT_EQ(inChild([&] { return meshMessage(base); }, false, true), c.message);
        } else {
            EXPECT_EQ(meshMessage(base), c.message);
        }
    }
}

TEST_F(HostileFiles, AFifoInPlaceOfEitherMeshFileIsNeverReadFrom) {
    const std::string base = path("m");
    struct Case {
        const char* fifoName;
        std::string message;
    };
    const Case cases[] = {
        {".cnd", "cannot read mesh file " + base + ".cnd.\nprogram will exit..."},
        {".strip", "(loaded, useStrips 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifoName);
        ASSERT_EQ(std::system(("rm -rf '" + base + ".cnd' '" + base + ".strip'").c_str()), 0);
        // The two files differ in what a refusal means: without the .cnd file there is no mesh and
        // the load fails, while a refused strip still leaves a mesh that loads.
        const bool cndIsFifo = std::string(c.fifoName) == ".cnd";
        if (!cndIsFifo) {
            ASSERT_TRUE(hostile::writeBytes(base + ".cnd", goodCnd()));
        }
        // The bait is well-formed for the file it replaces, so content alone gives no reason to
        // turn it down. A strip that was read would show as useStrips 1.
        hostile::BaitedFifo fifo(base + c.fifoName, cndIsFifo ? goodCnd() : goodStrip());
        ASSERT_TRUE(fifo.made());
        EXPECT_EQ(meshMessage(base), c.message);
        EXPECT_FALSE(fifo.taken());
    }
}

// FIFOs that no writer ever opens: a reader that waited for one would wait
// for ever, so each read runs in a child that a timer ends.
TEST_F(HostileFiles, AFifoThatNoWriterOpensHoldsNoReader) {
    const std::string picture = path("lonely.bmp");
    const std::string program = path("lonely.vp");
    const std::string mesh = path("lonely");
    const std::string stripMesh = path("strip");
    for (const std::string& fifo : {picture, program, mesh + ".cnd", stripMesh + ".strip"}) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
    }
    // The strip case needs a real .cnd file, as the load would otherwise fail before it came to
    // the strip.
    ASSERT_TRUE(hostile::writeBytes(stripMesh + ".cnd", goodCnd()));
    struct Case {
        const char* what;
        std::function<std::string()> read;
        std::string message;
    };
    const Case cases[] = {
        {"picture", [&] { return pictureBox(picture); }, openFailedBox(picture)},
        {"program", [&] { return programMessage(program); },
         "cannot read program file " + program + ".\nprogram will exit..."},
        {"mesh", [&] { return meshMessage(mesh); }, "cannot read mesh file " + mesh + ".cnd.\nprogram will exit..."},
        {"strip", [&] { return meshMessage(stripMesh); }, "(loaded, useStrips 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inChild(
                      [&] {
                          // After ten seconds SIGALRM ends the child, whose text then becomes
                          // "(child failed)". A reader that waits thus fails its own case instead
                          // of holding up the whole run.
                          alarm(10);
                          return c.read();
                      },
                      false, false),
                  c.message);
    }
}

// The count includes the entries for the folder itself and its parent, and the descriptor opened
// for the listing. These are the same on every call, so only the difference between two counts has
// a meaning.
int openDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder) != nullptr) ++count;
        closedir(folder);
    }
    return count;
}

// Within the bounds memory can still run short; that is told, not an abort,
// and the file read so far is closed with it.
TEST_F(HostileFiles, AMeshThatCannotBeAllocatedIsToldAndLeavesNoFileOpen) {
    if (!canLimitMemory) GTEST_SKIP() << "no memory limit can be set under the sanitizer";
    const std::string base = path("m");
    // The counts are the largest allowed and the file has the very size that goes with them, so
    // the header passes its checks and the shortage shows at the allocation.
    ASSERT_TRUE(hostile::writeSparse(base + ".cnd", cndHeader(kMaxMeshVertices, kMaxMeshTriangles),
                                     cndSizeFromHeader(kMaxMeshVertices, kMaxMeshTriangles)));
    const std::string message = inChild(
        [&] {
            // Leave the process only a little more than it already has.
            rlimit limit;
            // Read for the hard limit, which is kept as it is; only the soft limit is lowered.
            getrlimit(RLIMIT_AS, &limit);
            std::FILE* maps = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (maps) {
                if (std::fscanf(maps, "%lu", &pages) != 1) pages = 0;
                std::fclose(maps);
            }
            // The first number in statm is the process's total size in pages, counted here as 4096
            // bytes each. With 10,000 pages the limit becomes 40,960,000 + 16,777,216 = 57,737,216
            // bytes.
            const rlimit tight = {rlim_t(pages) * 4096 + (rlim_t(16) << 20), limit.rlim_max};
            setrlimit(RLIMIT_AS, &tight);
            const int before = openDescriptors();
            std::string messages;
            // Five loads in a row make a leak plain: one file left open per failed load would be
            // reported as "(5 more open)".
            for (int i = 0; i < 5; ++i) messages = meshMessage(base);
            return messages + " (" + std::to_string(openDescriptors() - before) + " more open)";
        },
        false, false);
    EXPECT_EQ(message,
              "not enough memory to load mesh file " + base + ".cnd.\nprogram will exit... (0 more open)");
}

}  // namespace
