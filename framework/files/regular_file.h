// Data files opened so that nothing at their path can hold the program: the
// file is opened without waiting (a FIFO would wait for a writer that may
// never come), and only then asked what it is, so that what is read is
// what was looked at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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

// Puts content in place of whatever path names (a link is replaced, not
// followed), whole or not at all: it is written to a new file beside path
// that then takes its place. Where the file system allows it that file has
// no name until it is whole, so a process killed while writing leaves
// nothing behind; elsewhere it is named path.<host>.<process id>.<n>.new,
// and a later run on the same host removes such files of its processes
// that have ended. Where the folder allows no new file, or no file there
// may be removed again (append-only), the regular file already at path, if
// it may be written, is rewritten in place, with room for all of content
// reserved before its first byte is written (never a link, FIFO or device).
// A file size limit ends no write here in a signal. False, with path left
// as it was as far as the file system allows, when anything failed, or when
// path is a report its owner made read-only.
bool replaceFile(const char* path, const std::string& content);

// The named form of the new file: empty, under a name no other file has
// (created, never opened through a link). tempPath receives its name.
FileHandle createNamedFileBeside(const char* path, std::string& tempPath);
