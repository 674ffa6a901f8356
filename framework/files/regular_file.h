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

// A new file beside path that is to take its place once written. Where the
// file system allows it is made without a name, so a process killed while
// writing leaves nothing behind; elsewhere it is named
// path.<process id>.<n>.new, and a later run removes such files of processes
// that are no longer running. Where the folder allows no new file, the
// regular file already at path, if it may be written, is emptied and
// written in place instead (never a link, FIFO or device). Discarded unless
// put in place.
class ReplacementFile {
public:
    explicit ReplacementFile(const char* path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Null when no file could be made or opened.
    std::FILE* get() const { return file_.get(); }
    // Closes the file and puts it in place of whatever path names (a link is
    // replaced, not followed). False, with the file discarded and path left
    // as it was, when writing or closing failed, or when path is a report
    // that may not be written.
    bool putInPlace();

private:
    std::string path_;
    FileHandle file_;
    std::string tempPath_;  // empty while the file has no name
    bool inPlace_ = false;  // file_ is path's own file
};

// The named form of the new file: empty, under a name no other file has
// (created, never opened through a link). tempPath receives its name.
FileHandle createNamedFileBeside(const char* path, std::string& tempPath);
