#include "framework/files/regular_file.h"

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>

#include "platform/win32.h"
#else
#include <dirent.h>
#include <signal.h>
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

constexpr int nameAttempts = 100;

std::string tempName(const std::string& path, int pid, int attempt) {
    return path + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".new";
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id in a name tempName gave for reportName, exactly as it wrote
// it; 0 for any other name.
int processOfTempName(const std::string& name, const std::string& reportName) {
    const std::string prefix = reportName + ".";
    const std::string suffix = ".new";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    const std::string numbers = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = numbers.find('.');
    if (dot == std::string::npos) return 0;
    const std::string pidText = numbers.substr(0, dot);
    const std::string attemptText = numbers.substr(dot + 1);
    if (!allDigits(pidText) || pidText.size() > 10 || !allDigits(attemptText) || attemptText.size() > 2) return 0;
    const long long pid = std::stoll(pidText);
    if (pid <= 0 || pid > INT_MAX) return 0;
    return tempName(reportName, int(pid), std::stoi(attemptText)) == name ? int(pid) : 0;
}

bool isFolderSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// path's folder with its separator ("" for the working folder), and its name.
std::string folderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !isFolderSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

// What was written reached the file: no earlier write failed, nor the close.
bool closeFile(FileHandle& file) {
    const bool written = !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && written;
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

// A process that cannot be opened may still be running (another user's);
// only one the system does not know, or one that has ended, is gone.
bool processRunning(int pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

void removeStaleFiles(const std::string& folder, const std::string& reportName) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + reportName + ".*.new").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Folders and links (reparse points) are left alone.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const int pid = processOfTempName(found.cFileName, reportName);
        if (pid != 0 && pid != processId() && !processRunning(pid)) {
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Opened for writing only if it is a file on disk under this one name: a
// folder, a device or a link (reparse point or hard) is never written, nor a
// read-only file.
FileHandle openForRewriting(const std::string& path) {
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (refused | FILE_ATTRIBUTE_READONLY))) return nullptr;
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & refused) || information.nNumberOfLinks != 1 || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FileHandle file(_fdopen(fd, "wb"));
    if (!file) _close(fd);
    return file;
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path) : path_(path) {
    removeStaleFiles(folderOf(path_), nameOf(path_));
    file_ = createNamedFileBeside(path, tempPath_);
    if (!file_ && errno == EACCES) {
        file_ = openForRewriting(path_);
        inPlace_ = file_ != nullptr;
    }
}

// The C library's rename refuses an existing target; MoveFileEx replaces it,
// a read-only one included, which opening it for writing would refuse.
bool ReplacementFile::putInPlace() {
    if (!file_) return false;
    if (inPlace_) return closeFile(file_);
    if (!closeFile(file_)) return false;
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    if (!MoveFileExA(tempPath_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
    tempPath_.clear();
    return true;
}

ReplacementFile::~ReplacementFile() {
    file_.reset();
    if (!tempPath_.empty()) std::remove(tempPath_.c_str());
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

bool processRunning(int pid) {
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void removeStaleFiles(const std::string& folder, const std::string& reportName) {
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* entries = fdopendir(folderFd);
    if (entries == nullptr) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        const int pid = processOfTempName(entry->d_name, reportName);
        if (pid == 0 || pid == processId() || processRunning(pid)) continue;
        // Only a regular file: a link of that name is left, and so is what
        // it points to.
        struct stat status;
        if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            unlinkat(folderFd, entry->d_name, 0);
        }
    }
    closedir(entries);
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

// Gives the unnamed file fd a name beside path that no other file has.
bool linkUnnamedFile(int fd, const std::string& path, std::string& tempPath) {
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        if (linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return false;
}

// Opened for writing only if it is a regular file before and after, under
// this one name: a FIFO or device is never opened, a link never followed or
// written through.
FileHandle openForRewriting(const std::string& path) {
    struct stat seen;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return nullptr;
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_dev != seen.st_dev ||
        status.st_ino != seen.st_ino || status.st_nlink != 1 || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FileHandle file(fdopen(fd, "w"));
    if (!file) close(fd);
    return file;
}

// A report that is there but may not be written stays as it is, as when it
// is opened for writing in place.
bool isLockedFile(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), W_OK) != 0;
}

}  // namespace

ReplacementFile::ReplacementFile(const char* path) : path_(path) {
    const std::string folder = folderOf(path_);
    removeStaleFiles(folder, nameOf(path_));
    const int fd = openUnnamedFile(folder);
    int error = errno;
    if (fd >= 0) {
        file_.reset(fdopen(fd, "w"));
        if (!file_) close(fd);
        return;
    }
    if (unnamedFilesUnsupported(error)) {
        file_ = createNamedFileBeside(path, tempPath_);
        if (file_) return;
        error = errno;
    }
    if (error == EACCES || error == EPERM) {
        file_ = openForRewriting(path_);
        inPlace_ = file_ != nullptr;
    }
}

bool ReplacementFile::putInPlace() {
    if (!file_) return false;
    if (inPlace_) return closeFile(file_);
    if (isLockedFile(path_)) return false;
    // The unnamed file gets a name only once it is whole, and keeps it only
    // until the rename.
    if (tempPath_.empty() && (std::fflush(file_.get()) != 0 || std::ferror(file_.get()) ||
                              !linkUnnamedFile(fileno(file_.get()), path_, tempPath_))) {
        return false;
    }
    if (!closeFile(file_) || rename(tempPath_.c_str(), path_.c_str()) != 0) return false;
    tempPath_.clear();
    return true;
}

ReplacementFile::~ReplacementFile() {
    file_.reset();
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
}

#endif

FileHandle createNamedFileBeside(const char* path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        FileHandle file = createNewFile(tempPath);
        if (file || errno != EEXIST) {
            if (!file) tempPath.clear();
            return file;
        }
    }
    tempPath.clear();
    return nullptr;
}
