// Data files opened so that nothing at their path can hold the program: the
// file is opened without waiting (a FIFO would wait for a writer that may
// never come), and only then asked what it is, so that what is read is
// what was looked at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// Closed on every way out, an exception included.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class FileOpening {
    opened,
    missing,     // nothing at that path (a dangling link included)
    notRegular,  // a folder, FIFO, device or socket
    refused,     // there, but not allowed, a link loop, or out of descriptors
};

struct OpenedFile {
    FileHandle file;  // null unless opened
    uint64_t size = 0;
    FileOpening result = FileOpening::refused;
};

// Opens path for reading (mode as for fopen, "rb" or "rt") if it is a
// regular file.
OpenedFile openRegularFile(const char* path, const char* mode);
