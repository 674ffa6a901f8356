#include "framework/files/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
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
#include <linux/fs.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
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

// A named new file left this long is no longer being written: the report is
// written in one go, in far less.
constexpr long long staleSeconds = 10 * 60;

// Which host, and which of its process-id spaces, a process id in a name
// belongs to (defined per platform below): a folder shared between
// machines, or between containers, holds names of several.
const std::string& hostTag();

std::string tempName(const std::string& path, int pid, int attempt) {
    return path + "." + hostTag() + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".new";
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The process id in a name tempName gave for reportName on this host,
// exactly as it wrote it; 0 for any other name, another host's included.
int processOfTempName(const std::string& name, const std::string& reportName) {
    if (hostTag().empty()) return 0;
    const std::string prefix = reportName + "." + hostTag() + ".";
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

// Letters, digits and '-' of text, lower case: a host's name as a file name
// may hold it on any file system.
std::string tagOf(const std::string& text) {
    std::string tag;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-') {
            tag += c;
        } else if (c >= 'A' && c <= 'Z') {
            tag += char(c - 'A' + 'a');
        }
    }
    return tag;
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

// What was written reached the file: no earlier write failed, nor the close.
bool closeFile(FileHandle& file) {
    const bool written = !std::ferror(file.get());
    return std::fclose(file.release()) == 0 && written;
}

// Windows has one process-id space per machine, and a machine's name is
// unique on its network.
const std::string& hostTag() {
    static const std::string tag = [] {
        char name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD size = sizeof name;
        return GetComputerNameA(name, &size) ? tagOf(std::string(name, size)) : std::string();
    }();
    return tag;
}

// Made anew or not at all: a name that is already taken is never opened.
int createNewFile(const std::string& name) {
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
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

bool untouchedFor(const FILETIME& written, long long seconds) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return ticks(now) > ticks(written) && (ticks(now) - ticks(written)) / 10000000 >= uint64_t(seconds);
}

void removeStaleFiles(const std::string& folder, const std::string& reportName) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + reportName + ".*.new").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Folders and links (reparse points) are left alone.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const int pid = processOfTempName(found.cFileName, reportName);
        if (pid != 0 && pid != processId() && !processRunning(pid) &&
            untouchedFor(found.ftLastWriteTime, staleSeconds)) {
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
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

FileHandle createNamedFileBeside(const char* path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        const int fd = createNewFile(tempPath);
        if (fd >= 0) {
            FileHandle file(_fdopen(fd, "wb"));
            if (!file) {
                _close(fd);
                std::remove(tempPath.c_str());
                tempPath.clear();
                errno = EIO;
            }
            return file;
        }
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return nullptr;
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

std::string firstLineOf(const char* path) {
    std::string line;
    if (std::FILE* file = std::fopen(path, "re")) {
        char text[128];
        if (std::fgets(text, sizeof text, file)) line = text;
        std::fclose(file);
    }
    return line;
}

// This boot of this machine (random for each boot: two hosts never share
// it, the containers of one kernel all do), and this process-id space
// within it. Empty when either cannot be told, and then no file is taken as
// this host's.
const std::string& hostTag() {
    static const std::string tag = [] {
        const std::string boot = tagOf(firstLineOf("/proc/sys/kernel/random/boot_id"));
        struct stat space;
        if (boot.empty() || stat("/proc/self/ns/pid", &space) != 0) return std::string();
        std::string bootDigits;
        for (const char c : boot) {
            if (c != '-') bootDigits += c;
        }
        return bootDigits + "-" + std::to_string(uint64_t(space.st_ino));
    }();
    return tag;
}

// Made anew or not at all: a name that is already taken, even by a dangling
// link, is never opened.
int createNewFile(const std::string& name) {
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}

// The named new file as a descriptor; -1 with errno when none was made.
int createNamedFd(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        const int fd = createNewFile(tempPath);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return -1;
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
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        const int pid = processOfTempName(entry->d_name, reportName);
        if (pid == 0 || pid == processId() || processRunning(pid)) continue;
        // Only a regular file: a link of that name is left, and so is what
        // it points to.
        struct stat status;
        if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            now - status.st_mtime >= staleSeconds) {
            unlinkat(folderFd, entry->d_name, 0);
        }
    }
    closedir(entries);
}

// A file size limit would end the process with SIGXFSZ at the write that
// passes it: the signal is held on this thread while the report is written
// and the one raised taken, so the write fails instead. The disposition,
// which a child would inherit, stays.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!pendingBefore_ && sigismember(&pending, SIGXFSZ) == 1) {
            const timespec noWait = {0, 0};
            sigtimedwait(&signal_, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_;
    sigset_t previous_;
    bool pendingBefore_ = false;
};

bool writeAllAt(int fd, const std::string& content, off_t offset) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = pwrite(fd, content.data() + done, content.size() - done, offset + off_t(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

// Its owner keeps reading and writing the report: a umask that takes even
// the owner's access would leave one that no later run could update. Group
// and others get what the umask gives them.
bool keepOwnerAccess(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    const mode_t owner = S_IRUSR | S_IWUSR;
    return (status.st_mode & owner) == owner || fchmod(fd, (status.st_mode & 07777) | owner) == 0;
}

// The new file written whole, under whatever name it has.
bool writeNewFile(int fd, const std::string& content) {
    return writeAllAt(fd, content, 0) && keepOwnerAccess(fd);
}

// Room for all of content is taken before the first old byte is written
// over, so that a full file system or a file size limit leaves the old file
// whole (and as long as it was).
bool writeReserved(int fd, const std::string& content, off_t oldSize) {
    if (!content.empty() && posix_fallocate(fd, 0, off_t(content.size())) != 0) {
        struct stat now;
        if (fstat(fd, &now) == 0 && now.st_size != oldSize) {
            if (ftruncate(fd, oldSize) != 0) return false;
        }
        return false;
    }
    return writeAllAt(fd, content, 0) && ftruncate(fd, off_t(content.size())) == 0;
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

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Gives the unnamed file fd a name beside path that no other file has.
bool linkUnnamedFile(int fd, const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        if (linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return false;
}

// Rewritten only if it is a regular file before and after, under this one
// name: a FIFO or device is never opened, a link never followed or written
// through.
bool rewriteInPlace(const std::string& path, const std::string& content) {
    struct stat seen;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    const bool written = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == seen.st_dev &&
                         status.st_ino == seen.st_ino && status.st_nlink == 1 &&
                         writeReserved(fd, content, status.st_size);
    return close(fd) == 0 && written;
}

// A report that is there but may not be written stays as it is, as when it
// is opened for writing in place. One its owner may not even read was made
// so by a umask, not made read-only by the user, and is replaced.
bool isLockedFile(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || access(path.c_str(), W_OK) == 0) {
        return false;
    }
    return !(status.st_uid == geteuid() && (status.st_mode & (S_IRUSR | S_IWUSR)) == 0);
}

// Where no entry may be removed (chattr +a) a name made for the new file
// would stay for good, and the rename that takes the old report's name away
// is refused.
bool isAppendOnlyFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool appendOnly = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    close(fd);
    return appendOnly;
}

// The unnamed file, whole, gets a name, and keeps it only until the rename.
bool putUnnamedInPlace(int fd, const std::string& path, const std::string& content) {
    std::string tempPath;
    bool replaced = writeNewFile(fd, content) && linkUnnamedFile(fd, path, tempPath);
    replaced = close(fd) == 0 && replaced && rename(tempPath.c_str(), path.c_str()) == 0;
    if (!replaced && !tempPath.empty()) unlink(tempPath.c_str());
    return replaced;
}

bool putNamedInPlace(int fd, const std::string& tempPath, const std::string& path, const std::string& content) {
    bool replaced = writeNewFile(fd, content);
    replaced = close(fd) == 0 && replaced && rename(tempPath.c_str(), path.c_str()) == 0;
    if (!replaced) unlink(tempPath.c_str());
    return replaced;
}

// In an append-only folder: the report there is rewritten in place; a first
// one is written unnamed and linked in under its own name, so that no other
// name is ever made.
bool replaceInAppendOnlyFolder(const std::string& folder, const std::string& path, const std::string& content) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0) return rewriteInPlace(path, content);
    const int fd = openUnnamedFile(folder);
    if (fd < 0) return false;
    bool written = writeNewFile(fd, content) &&
                   linkat(AT_FDCWD, procPathOf(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    return close(fd) == 0 && written;
}

}  // namespace

bool replaceFile(const char* pathText, const std::string& content) {
    const std::string path = pathText;
    const std::string folder = folderOf(path);
    const FileSizeSignalHeld held;
    removeStaleFiles(folder, nameOf(path));
    if (isLockedFile(path)) return false;
    if (isAppendOnlyFolder(folder)) return replaceInAppendOnlyFolder(folder, path, content);
    int fd = openUnnamedFile(folder);
    if (fd >= 0) return putUnnamedInPlace(fd, path, content);
    int error = errno;
    if (unnamedFilesUnsupported(error)) {
        std::string tempPath;
        fd = createNamedFd(path, tempPath);
        if (fd >= 0) return putNamedInPlace(fd, tempPath, path, content);
        error = errno;
    }
    return (error == EACCES || error == EPERM) && rewriteInPlace(path, content);
}

FileHandle createNamedFileBeside(const char* path, std::string& tempPath) {
    const int fd = createNamedFd(path, tempPath);
    if (fd < 0) return nullptr;
    FileHandle file(fdopen(fd, "w"));
    if (!file) {
        close(fd);
        unlink(tempPath.c_str());
        tempPath.clear();
        errno = EIO;
    }
    return file;
}

#endif
