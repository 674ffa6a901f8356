/*
 * Opens without blocking, vets the descriptor itself, then hands back an ordinary blocking stream
 * with the size fstat reported.
 */
#include "framework/files/regular_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

OpenedFile openRegularFile(const char* path, const char* mode) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {nullptr, 0, errno == ENOENT || errno == ENOTDIR ? FileOpening::missing : FileOpening::refused};
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return {nullptr, 0, FileOpening::notRegular};
    }
    // O_NONBLOCK served only the open; it is cleared so that later reads through the stream wait
    // as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return {nullptr, 0, FileOpening::refused};
    }
    // Text and binary reads are the same here.
    (void)mode;
    // From here the stream owns fd, so only a failed fdopen leaves it to be closed.
    FileHandle file(fdopen(fd, "r"));
    if (!file) {
        close(fd);
        return {nullptr, 0, FileOpening::refused};
    }
    return {std::move(file), uint64_t(status.st_size), FileOpening::opened};
}
