#include "framework/files/temporary_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include "platform/win32.h"

namespace {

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

}  // namespace

int processId() {
    return _getpid();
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

bool isFolderSeparator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

int createNewFile(const std::string& name) {
    return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::FILE* streamOfNewFile(int fd) {
    return _fdopen(fd, "wb");
}

void closeNewFile(int fd) {
    _close(fd);
}

void removeStaleFiles(const std::string& folder, const std::string& targetName) {
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + targetName + ".*.new").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // Folders and links (reparse points) are left alone.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const int pid = processOfTempName(found.cFileName, targetName);
        if (pid != 0 && pid != processId() && !processRunning(pid) &&
            untouchedFor(found.ftLastWriteTime, staleSeconds)) {
            DeleteFileA((folder + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}
