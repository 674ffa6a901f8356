#include "framework/files/regular_file.h"

#include <cerrno>
#include <utility>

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

namespace {

OpenedFile notOpened(FileOpening why) {
    OpenedFile opened;
    opened.result = why;
    return opened;
}

OpenedFile openedFile(FileHandle file, uint64_t size) {
    OpenedFile opened;
    opened.file = std::move(file);
    opened.size = size;
    opened.result = FileOpening::opened;
    return opened;
}

}  // namespace

#ifdef _WIN32

// Windows has no FIFOs and its C library opens no folder; a device name such
// as NUL still opens, and is told apart by what the descriptor reports.
OpenedFile openRegularFile(const char* path, const char* mode) {
    FileHandle file(std::fopen(path, mode));
    if (!file) return notOpened(errno == ENOENT ? FileOpening::missing : FileOpening::refused);
    struct _stat64 status;
    if (_fstat64(_fileno(file.get()), &status) != 0) return notOpened(FileOpening::refused);
    if ((status.st_mode & _S_IFMT) != _S_IFREG) return notOpened(FileOpening::notRegular);
    return openedFile(std::move(file), uint64_t(status.st_size));
}

namespace {

int processId() {
    return _getpid();
}

// Made anew or not at all: a name that is already taken is never opened.
FileHandle createNewFile(const std::string& name) {
    const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FileHandle file(_fdopen(fd, "wb"));
    if (!file) {
        _close(fd);
        std::remove(name.c_str());
        errno = EIO;
    }
    return file;
}

}  // namespace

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
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return notOpened(errno == ENOENT || errno == ENOTDIR ? FileOpening::missing : FileOpening::refused);
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return notOpened(FileOpening::notRegular);
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return notOpened(FileOpening::refused);
    }
    // Text and binary reads are the same here.
    (void)mode;
    FileHandle file(fdopen(fd, "r"));
    if (!file) {
        close(fd);
        return notOpened(FileOpening::refused);
    }
    return openedFile(std::move(file), uint64_t(status.st_size));
}

namespace {

int processId() {
    return int(getpid());
}

// Made anew or not at all: a name that is already taken, even by a dangling
// link, is never opened.
FileHandle createNewFile(const std::string& name) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FileHandle file(fdopen(fd, "w"));
    if (!file) {
        close(fd);
        unlink(name.c_str());
        errno = EIO;
    }
    return file;
}

}  // namespace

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

FileHandle createFileBeside(const char* path, std::string& tempPath) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath = std::string(path) + "." + std::to_string(processId()) + "." + std::to_string(attempt) + ".new";
        FileHandle file = createNewFile(tempPath);
        if (file || errno != EEXIST) {
            if (!file) tempPath.clear();
            return file;
        }
    }
    tempPath.clear();
    return nullptr;
}
