// What a data file's path names, asked before it is opened: opening a FIFO
// waits for a writer that may never come, and a folder opens on some systems
// but reads as nothing.
#pragma once

#include <filesystem>
#include <system_error>

enum class FileKind {
    regular,
    missing,     // nothing at that path (a dangling link included)
    notRegular,  // a folder, FIFO, device or socket, or a path that cannot be looked at
};

inline FileKind fileKind(const char* path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    switch (status.type()) {
    case std::filesystem::file_type::regular:
        return FileKind::regular;
    case std::filesystem::file_type::not_found:
        return FileKind::missing;
    default:
        return FileKind::notRegular;
    }
}
