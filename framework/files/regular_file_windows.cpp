#include "framework/files/regular_file.h"

#include <cerrno>
#include <utility>

#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

// Windows has no FIFOs and its C library opens no folder; a device name such
// as NUL still opens, and is told apart by what the descriptor reports.
OpenedFile openRegularFile(const char* path, const char* mode) {
    FileHandle file(std::fopen(path, mode));
    if (!file) return {nullptr, 0, errno == ENOENT ? FileOpening::missing : FileOpening::refused};
    struct _stat64 status;
    if (_fstat64(_fileno(file.get()), &status) != 0) return {nullptr, 0, FileOpening::refused};
    if ((status.st_mode & _S_IFMT) != _S_IFREG) return {nullptr, 0, FileOpening::notRegular};
    return {std::move(file), uint64_t(status.st_size), FileOpening::opened};
}
