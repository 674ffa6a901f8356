#include "framework/files/temporary_files.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

std::string firstLineOf(const char* path) {
    std::string line;
    if (std::FILE* file = std::fopen(path, "re")) {
        char text[128];
        if (std::fgets(text, sizeof text, file)) line = text;
        std::fclose(file);
    }
    return line;
}

bool processRunning(int pid) {
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

int processId() {
    return int(getpid());
}

// This boot of this machine (random for each boot: two hosts never share
// it, the containers of one kernel all do), and this process-id space
// within it.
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

bool isFolderSeparator(char c) {
    return c == '/';
}

int createNewFile(const std::string& name) {
    return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}

std::FILE* streamOfNewFile(int fd) {
    return fdopen(fd, "w");
}

void closeNewFile(int fd) {
    close(fd);
}

void removeStaleFiles(const std::string& folder, const std::string& targetName) {
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* entries = fdopendir(folderFd);
    if (entries == nullptr) {
        close(folderFd);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        const int pid = processOfTempName(entry->d_name, targetName);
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
