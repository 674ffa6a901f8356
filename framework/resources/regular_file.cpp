#include "framework/resources/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>

#include "platform/win32.h"
#else
#include <unistd.h>
#endif

#ifdef _WIN32

// Windows has no FIFOs and its C library opens no folder; a device name such
// as NUL still opens, and is told apart by what the descriptor reports.
OpenedFile openRegularFile(const char* path, const char* mode) {
    OpenedFile opened;
    FileHandle file(std::fopen(path, mode));
    if (!file) {
        opened.result = errno == ENOENT ? FileOpening::missing : FileOpening::refused;
        return opened;
    }
    struct _stat64 status;
    if (_fstat64(_fileno(file.get()), &status) != 0) return opened;
    if ((status.st_mode & _S_IFMT) != _S_IFREG) {
        opened.result = FileOpening::notRegular;
        return opened;
    }
    opened.size = uint64_t(status.st_size);
    opened.file = std::move(file);
    opened.result = FileOpening::opened;
    return opened;
}

FileHandle createFileBeside(const char* path, std::string& tempPath) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = std::string(path) + "." + std::to_string(_getpid()) + "." + std::to_string(attempt) + ".new";
        const int fd = _open(tempPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            FileHandle file(_fdopen(fd, "wb"));
            if (!file) {
                _close(fd);
                std::remove(tempPath.c_str());
            }
            return file;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return nullptr;
}

// The C library's rename refuses an existing target; MoveFileEx replaces it
// and, like a read-only target that cannot be opened for writing, refuses
// one that is read-only.
bool replaceFileWith(const char* path, const std::string& tempPath) {
    if (MoveFileExA(tempPath.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return true;
    std::remove(tempPath.c_str());
    return false;
}

#else

OpenedFile openRegularFile(const char* path, const char* mode) {
    OpenedFile opened;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        opened.result = errno == ENOENT || errno == ENOTDIR ? FileOpening::missing : FileOpening::refused;
        return opened;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        opened.result = FileOpening::notRegular;
        return opened;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return opened;
    }
    // Text and binary reads are the same here.
    (void)mode;
    FileHandle file(fdopen(fd, "r"));
    if (!file) {
        close(fd);
        return opened;
    }
    opened.size = uint64_t(status.st_size);
    opened.file = std::move(file);
    opened.result = FileOpening::opened;
    return opened;
}

FileHandle createFileBeside(const char* path, std::string& tempPath) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = std::string(path) + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".new";
        // O_EXCL: a name that exists, even as a dangling link, is never opened.
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FileHandle file(fdopen(fd, "w"));
            if (!file) {
                close(fd);
                unlink(tempPath.c_str());
            }
            return file;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return nullptr;
}

bool replaceFileWith(const char* path, const std::string& tempPath) {
    struct stat status;
    // A report that is there but may not be written stays as it is, as when
    // it was opened for writing in place.
    const bool lockedFile =
        lstat(path, &status) == 0 && S_ISREG(status.st_mode) && access(path, W_OK) != 0;
    if (!lockedFile && rename(tempPath.c_str(), path) == 0) return true;
    unlink(tempPath.c_str());
    return false;
}

#endif
