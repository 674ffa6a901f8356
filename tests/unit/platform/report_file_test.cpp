// The report under hostile conditions the file system sets: full, a file
// size limit, a umask that takes the owner's access, an append-only folder,
// and a file system that makes no unnamed files. Each case runs the real
// writer in a child process, on a small tmpfs of its own where one is
// needed (mounted in a mount namespace of the child's, so it goes with it).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/gl/extension_detection.h"
#include "support/child_text.h"
#include "support/scratch_folder.h"

namespace {

constexpr uid_t nobody = 65534;

// How the writing process is set up.
struct Writer {
    bool asNobody = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    mode_t umask = 022;
    int unnamedFileError = 0;  // what O_TMPFILE fails with; 0: it works
};

// Makes every O_TMPFILE open fail with error, as on a file system that has
// no unnamed files. False where the filter cannot be set or does not bite.
#if defined(__x86_64__)
#define FILTERED_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define FILTERED_ARCH AUDIT_ARCH_AARCH64
#elif defined(__i386__)
#define FILTERED_ARCH AUDIT_ARCH_I386
#endif
bool refuseUnnamedFiles(int error, const std::string& folder) {
#ifndef FILTERED_ARCH
    (void)error;
    (void)folder;
    return false;
#else
    const unsigned arch = FILTERED_ARCH;
    const unsigned tmpfileBit = unsigned(O_TMPFILE & ~O_DIRECTORY);
    sock_filter filter[] = {
        // Calls of another architecture (as an emulator would make) pass.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        // The flags' low word (the bit lies in it).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        return false;
    }
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) close(fd);
    return fd < 0 && errno == error;
#endif
}

// "written" or "not written" as the writer returns it, in a process of its
// own set up as writer says; or how that process ended.
std::string writeReport(const Writer& writer, const std::string& report, const std::string& content) {
    return textOfChild([&] {
        if (writer.asNobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
            return std::string("(not nobody)");
        }
        if (writer.unnamedFileError != 0) {
            const std::string folder = report.substr(0, report.rfind('/'));
            if (!refuseUnnamedFiles(writer.unnamedFileError, folder)) return std::string("(no injection)");
        }
        const rlimit limit = {writer.fileSizeLimit, writer.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("(no limit)");
        umask(writer.umask);
        alarm(10);
        const char* const strings[] = {content.c_str()};
        return std::string(writeExtensionReport(report.c_str(), strings, 1) ? "written" : "not written");
    });
}

std::string fileText(const std::string& file) {
    std::string text;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
    } else {
        return "(cannot be read)";
    }
    return text;
}

bool writeFile(const std::string& file, const std::string& text, mode_t mode) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok && chmod(file.c_str(), mode) == 0;
}

// In a child with a mount namespace of its own: a 64 KiB tmpfs on folder.
// "" when mounted, else why not.
std::string mountSmallTmpfs(const std::string& folder) {
    if (unshare(CLONE_NEWNS) != 0) return "(no mount namespace)";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "(mounts not private)";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) return "(no tmpfs)";
    return "";
}

// Fills the file system of folder to the last byte.
bool fillUp(const std::string& folder) {
    std::FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
    if (f == nullptr) return false;
    setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fputc('f', f);
    std::fclose(f);
    return errno == ENOSPC;
}

bool mayMount() {
    return geteuid() == 0;
}

// What the small file system's set-up answers where this machine (an
// emulator, a container without the capability) cannot make it.
bool cannotBeMade(const std::string& outcome) {
    for (const char* reason : {"(no mount namespace)", "(mounts not private)", "(no tmpfs)", "(not append-only)"}) {
        if (outcome == reason) return true;
    }
    return false;
}

const std::string oldReport = "an earlier report 20";  // 20 bytes

std::string reportOf(size_t size) {
    std::string text;
    while (text.size() < size) text += "GL_ARB_vertex_program ";
    text.resize(size);
    return text;
}

// A report that cannot be written whole leaves the earlier one whole,
// rewritten in place (a folder the user may not write) or replaced from
// beside it; a file size limit ends no writer in a signal.
TEST(ReportFile, IsReplacedWholeOrNotAtAllOnAFullFileSystemAndUnderAFileSizeLimit) {
    if (!mayMount()) GTEST_SKIP() << "mounting the small file system needs root";
    struct Case {
        const char* what;
        mode_t folderMode;  // 0555: the user may not write the folder, only the report
        bool full;
        rlim_t fileSizeLimit;
        size_t size;         // of the new report
        std::string result;  // "written" or "not written"
    };
    const rlim_t none = RLIM_INFINITY;
    const Case cases[] = {
        {"in place, on a full file system", 0555, true, none, 8000, "not written"},
        {"in place, over a 1024-byte limit", 0555, false, 1024, 4000, "not written"},
        {"in place, under a limit of 0", 0555, false, 0, 4000, "not written"},
        {"in place, within a 1024-byte limit", 0555, false, 1024, 900, "written"},
        {"in place, shorter than the earlier report", 0555, false, none, 7, "written"},
        {"in place, room to spare", 0555, false, none, 8000, "written"},
        {"beside, on a full file system", 0777, true, none, 8000, "not written"},
        {"beside, over a 1024-byte limit", 0777, false, 1024, 4000, "not written"},
        {"beside, under a limit of 0", 0777, false, 0, 4000, "not written"},
        {"beside, within a 1024-byte limit", 0777, false, 1024, 900, "written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        const std::string folder = scratch.file("fs");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string report = folder + "/extension.txt";
        const std::string content = reportOf(c.size);
        const std::string outcome = textOfChild([&] {
            const std::string failed = mountSmallTmpfs(folder);
            if (!failed.empty()) return failed;
            if (!writeFile(report, oldReport, 0666)) return std::string("(no earlier report)");
            if (c.full && !fillUp(folder)) return std::string("(not full)");
            if (chmod(folder.c_str(), c.folderMode) != 0) return std::string("(no chmod)");
            Writer writer;
            writer.asNobody = true;
            writer.fileSizeLimit = c.fileSizeLimit;
            const std::string result = writeReport(writer, report, content);
            const std::string text = fileText(report);

            std::string entries;
            for (const std::string& name : folderEntries(folder)) entries += name + " ";
            return result + "|" + (text == content ? "new" : text == oldReport ? "old" : "cut to " + std::to_string(text.size())) +
                   "|" + entries;
        });
        if (cannotBeMade(outcome)) GTEST_SKIP() << outcome;
        const std::string expected = c.result + "|" + (c.result == "written" ? "new" : "old") + "|" +
                                     (c.full ? "extension.txt filler " : "extension.txt ");
        EXPECT_EQ(outcome, expected);
    }
}

// The report is its owner's to read and to update whatever the umask; a
// report its owner made read-only stays.
TEST(ReportFile, AReportMadeUnderAnyUmaskIsUpdatedAndOneMadeReadOnlyIsKept) {
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> before;  // as nobody
        mode_t firstUmask;                               // the first run's, 0 for none
        std::string result;                              // of the second run, under umask 022
        bool updated;
    };
    const Case cases[] = {
        {"made by a run under umask 0777", [](const std::string&) { return true; }, 0777, "written", true},
        {"made by a run under umask 0077", [](const std::string&) { return true; }, 0077, "written", true},
        {"left with mode 000 by an earlier version",
         [](const std::string& r) { return writeFile(r, oldReport, 0); }, 0, "written", true},
        {"made read-only by its owner (0444)", [](const std::string& r) { return writeFile(r, oldReport, 0444); }, 0,
         "not written", false},
        {"made read-only by its owner (0400)", [](const std::string& r) { return writeFile(r, oldReport, 0400); }, 0,
         "not written", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        ASSERT_EQ(chmod(scratch.path().c_str(), 0777), 0);
        const std::string report = scratch.file("extension.txt");
        Writer writer;
        writer.asNobody = true;
        if (c.firstUmask != 0) {
            writer.umask = c.firstUmask;
            ASSERT_EQ(writeReport(writer, report, "first"), "written");
            struct stat made;
            ASSERT_EQ(stat(report.c_str(), &made), 0);
            // The umask still keeps everyone else out.
            EXPECT_EQ(made.st_mode & 0777, mode_t(0600));
        } else {
            ASSERT_EQ(textOfChild([&] {
                          if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) return "no";
                          return c.before(report) ? "made" : "not made";
                      }),
                      "made");
        }
        const std::string earlier = c.firstUmask != 0 ? "first" : oldReport;
        writer.umask = 022;
        EXPECT_EQ(writeReport(writer, report, "second"), c.result);
        EXPECT_EQ(fileText(report), c.updated ? "second" : earlier);
        EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"extension.txt"});
    }
}

// In a folder whose entries can never be removed again (chattr +a) each
// write, the two of every run and the next run's, leaves the report alone.
TEST(ReportFile, InAnAppendOnlyFolderEachWriteLeavesTheReportAndNothingElse) {
    if (!mayMount()) GTEST_SKIP() << "mounting the small file system and chattr +a need root";
    struct Case {
        const char* what;
        bool earlierReport;  // one there before the folder was made append-only
        int unnamedFileError;
    };
    const Case cases[] = {
        {"no report yet", false, 0},
        {"an earlier report", true, 0},
        {"an earlier report, no unnamed files", true, EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        const std::string folder = scratch.file("fs");
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string report = folder + "/extension.txt";
        const std::string outcome = textOfChild([&] {
            const std::string failed = mountSmallTmpfs(folder);
            if (!failed.empty()) return failed;
            if (c.earlierReport && !writeFile(report, oldReport, 0644)) return std::string("(no earlier report)");
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            const bool appendOnly = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                                    (flags |= FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
            if (fd >= 0) close(fd);
            if (!appendOnly) return std::string("(not append-only)");
            Writer writer;
            writer.unnamedFileError = c.unnamedFileError;
            std::string outcome;
            for (const char* content : {"first", "second", "third, longer than the others"}) {
                const std::string result = writeReport(writer, report, content);
                outcome += result + ": " + fileText(report) + "|";
            }
            for (const std::string& name : folderEntries(folder)) outcome += name + " ";
            return outcome;
        });
        if (cannotBeMade(outcome)) GTEST_SKIP() << outcome;
        // The last row's refusal needs a seccomp filter, which an emulator
        // such as qemu-user does not take.
        if (outcome.find("(no injection)") != std::string::npos)
            GTEST_SKIP() << c.what << ": no seccomp filter here (an emulator?)";
        EXPECT_EQ(outcome, "written: first|written: second|written: third, longer than the others|extension.txt ");
    }
}

// Where the file system makes no unnamed file (vfat, NFS, CIFS, an older
// kernel), the report is written under a name beside it and renamed, or in
// place where the folder may not be written; nothing is left behind.
TEST(ReportFile, WithoutUnnamedFilesTheReportIsWrittenUnderANameAndNothingIsLeft) {
    struct Case {
        int error;
        mode_t folderMode;
        bool earlierReport;
    };
    const Case cases[] = {
        {EOPNOTSUPP, 0755, false}, {EOPNOTSUPP, 0755, true}, {EISDIR, 0755, false},
        {EISDIR, 0755, true},      {EINVAL, 0755, false},    {EINVAL, 0755, true},
        {EOPNOTSUPP, 0555, true},  {EISDIR, 0555, true},     {EINVAL, 0555, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(std::strerror(c.error)) + (c.folderMode == 0555 ? ", folder not writable" : "") +
                     (c.earlierReport ? ", an earlier report" : ""));
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        const std::string report = scratch.file("extension.txt");
        if (c.earlierReport) {
            ASSERT_TRUE(writeFile(report, oldReport, 0666));
        }
        ASSERT_EQ(chown(scratch.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chmod(scratch.path().c_str(), c.folderMode), 0);
        Writer writer;
        writer.asNobody = true;
        writer.unnamedFileError = c.error;
        const std::string result = writeReport(writer, report, "the new report");
        if (result == "(no injection)") GTEST_SKIP() << "no seccomp filter here (an emulator?)";
        EXPECT_EQ(result, "written");
        EXPECT_EQ(fileText(report), "the new report");
        ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
        EXPECT_EQ(folderEntries(scratch.path()), std::vector<std::string>{"extension.txt"});
    }
}

}  // namespace
