#include "framework/files/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>

#include "framework/files/temporary_files.h"
#include "platform/win32.h"

namespace {

// What was written reached the file: no earlier write failed, nor the close.
bool closeFile(FileHandle& file) {
    const bool written = !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && written;
}

bool writeAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t chunk = std::min<std::size_t>(content.size() - done, 1u << 30);
        const int written = _write(fd, content.data() + done, unsigned(chunk));
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

// Room for content is taken before the first old byte goes, so that a full
// disk leaves the old file as it was.
bool writeReserved(int fd, const std::string& content) {
    const long long oldSize = _filelengthi64(fd);
    const long long size = (long long)content.size();
    if (oldSize < 0) return false;
    if (size > oldSize && _chsize_s(fd, size) != 0) {
        _chsize_s(fd, oldSize);
        return false;
    }
    return _lseeki64(fd, 0, SEEK_SET) == 0 && writeAll(fd, content) && _chsize_s(fd, size) == 0;
}

// Written only if it is a file on disk under this one name: a folder, a
// device or a link (reparse point or hard) is never written, nor a
// read-only file.
bool rewriteInPlace(const std::string& path, const std::string& content) {
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (refused | FILE_ATTRIBUTE_READONLY))) return false;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & refused) || information.nNumberOfLinks != 1) {
        CloseHandle(handle);
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    const bool written = writeReserved(fd, content);
    return _close(fd) == 0 && written;
}

}  // namespace

// The C library's rename refuses an existing target; MoveFileEx replaces it,
// a read-only one included, which opening it for writing would refuse.
bool replaceFile(const char* path, const std::string& content) {
    removeStaleFiles(folderOf(path), nameOf(path));
    std::string tempPath;
    FileHandle file = createNamedFileBeside(path, tempPath);
    if (!file) return errno == EACCES && rewriteInPlace(path, content);
    const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file.get()) == content.size();
    const DWORD attributes = GetFileAttributesA(path);
    const bool replaced = closeFile(file) && written &&
                          !(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) &&
                          MoveFileExA(tempPath.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    if (!replaced) std::remove(tempPath.c_str());
    return replaced;
}
