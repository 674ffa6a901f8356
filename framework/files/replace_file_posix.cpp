#include "framework/files/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "framework/files/temporary_files.h"
#include "platform/held_signal.h"

namespace {

bool writeAllAt(int fd, const std::string& content, off_t offset) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = pwrite(fd, content.data() + done, content.size() - done, offset + off_t(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

// Its owner keeps reading and writing the file: a umask that takes even
// the owner's access would leave one that no later run could update. Group
// and others get what the umask gives them.
bool keepOwnerAccess(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    const mode_t owner = S_IRUSR | S_IWUSR;
    return (status.st_mode & owner) == owner || fchmod(fd, (status.st_mode & 07777) | owner) == 0;
}

// The new file written whole, under whatever name it has.
bool writeNewFile(int fd, const std::string& content) {
    return writeAllAt(fd, content, 0) && keepOwnerAccess(fd);
}

// Room for all of content is taken before the first old byte is written
// over, so that a full file system or a file size limit leaves the old file
// whole (and as long as it was).
bool writeReserved(int fd, const std::string& content, off_t oldSize) {
    if (!content.empty() && posix_fallocate(fd, 0, off_t(content.size())) != 0) {
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_size != oldSize) {
            if (ftruncate(fd, oldSize) != 0) return false;
        }
        return false;
    }
    return writeAllAt(fd, content, 0) && ftruncate(fd, off_t(content.size())) == 0;
}

// A file system that makes no unnamed files says so in one of these ways.
bool unnamedFilesUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in folder that can later be linked in, or -1 with errno.
int openUnnamedFile(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // Linked through /proc; without it only a privileged process could.
    struct stat status;
    if (stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &status) != 0) {
        close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the unnamed file fd a name beside path that no other file has.
bool linkUnnamedFile(int fd, const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        if (linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return false;
}

// Rewritten only if it is a regular file before and after, under this one
// name: a FIFO or device is never opened, a link never followed or written
// through.
bool rewriteInPlace(const std::string& path, const std::string& content) {
    struct stat seen;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    const bool written = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == seen.st_dev &&
                         status.st_ino == seen.st_ino && status.st_nlink == 1 &&
                         writeReserved(fd, content, status.st_size);
    return close(fd) == 0 && written;
}

// A file that is there but may not be written stays as it is, as when it
// is opened for writing in place. One its owner may not even read was made
// so by a umask, not made read-only by the user, and is replaced.
bool isWriteProtected(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || access(path.c_str(), W_OK) == 0) {
        return false;
    }
    return !(status.st_uid == geteuid() && (status.st_mode & (S_IRUSR | S_IWUSR)) == 0);
}

// Where no entry may be removed (chattr +a) a name made for the new file
// would stay for good, and the rename that takes the old file's name away
// is refused.
bool isAppendOnlyFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool appendOnly = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    close(fd);
    return appendOnly;
}

// The unnamed file, whole, gets a name, and keeps it only until the rename.
bool putUnnamedInPlace(int fd, const std::string& path, const std::string& content) {
    std::string tempPath;
    bool replaced = writeNewFile(fd, content) && linkUnnamedFile(fd, path, tempPath);
    replaced = close(fd) == 0 && replaced && rename(tempPath.c_str(), path.c_str()) == 0;
    if (!replaced && !tempPath.empty()) unlink(tempPath.c_str());
    return replaced;
}

bool putNamedInPlace(int fd, const std::string& tempPath, const std::string& path, const std::string& content) {
    bool replaced = writeNewFile(fd, content);
    replaced = close(fd) == 0 && replaced && rename(tempPath.c_str(), path.c_str()) == 0;
    if (!replaced) unlink(tempPath.c_str());
    return replaced;
}

// In an append-only folder: the file there is rewritten in place; a first
// one is written unnamed and linked in under its own name, so that no other
// name is ever made.
bool replaceInAppendOnlyFolder(const std::string& folder, const std::string& path, const std::string& content) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0) return rewriteInPlace(path, content);
    const int fd = openUnnamedFile(folder);
    if (fd < 0) return false;
    bool written = writeNewFile(fd, content) &&
                   linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    return close(fd) == 0 && written;
}

}  // namespace

bool replaceFile(const char* pathText, const std::string& content) {
    const std::string path = pathText;
    const std::string folder = folderOf(path);
    // Past a file size limit a write fails, rather than ending the program.
    const HeldSignal fileSizeHeld(SIGXFSZ);
    removeStaleFiles(folder, nameOf(path));
    if (isWriteProtected(path)) return false;
    if (isAppendOnlyFolder(folder)) return replaceInAppendOnlyFolder(folder, path, content);
    int fd = openUnnamedFile(folder);
    if (fd >= 0) return putUnnamedInPlace(fd, path, content);
    int error = errno;
    if (unnamedFilesUnsupported(error)) {
        std::string tempPath;
        fd = createNamedFd(path, tempPath);
        if (fd >= 0) return putNamedInPlace(fd, tempPath, path, content);
        error = errno;
    }
    return (error == EACCES || error == EPERM) && rewriteInPlace(path, content);
}
