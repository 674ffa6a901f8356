/*
 * Names, creates and recognises the temporary files written beside a target. tempName puts a host
 * tag, process id and attempt into the name and processOfTempName reads the id back, so the two
 * must change together. createNamedFileBeside wraps the descriptor from createNamedFd in a stream;
 * when either fails, tempPath is left empty.
 */
#include "framework/files/temporary_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string tempName(const std::string& path, int pid, int attempt) {
    return path + "." + hostTag() + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".new";
}

int processOfTempName(const std::string& name, const std::string& targetName) {
    // Without a host tag a process id cannot be tied to this machine, so no name is claimed.
    if (hostTag().empty()) return 0;
    const std::string prefix = targetName + "." + hostTag() + ".";
    const std::string suffix = ".new";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return 0;
    }
    // With target "a.txt" and tag "pc", "a.txt.pc.42.7.new" leaves "42.7": process 42, attempt 7.
    const std::string numbers = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dot = numbers.find('.');
    if (dot == std::string::npos) return 0;
    const std::string pidText = numbers.substr(0, dot);
    const std::string attemptText = numbers.substr(dot + 1);
    // The length limits keep stoll and stoi from throwing on huge numbers.
    if (!allDigits(pidText) || pidText.size() > 10 || !allDigits(attemptText) || attemptText.size() > 2) return 0;
    const long long pid = std::stoll(pidText);
    if (pid <= 0 || pid > INT_MAX) return 0;
    // Rebuilding the name rejects spellings tempName never writes, such as 042 for 42.
    return tempName(targetName, int(pid), std::stoi(attemptText)) == name ? int(pid) : 0;
}

// Dots are dropped, so a tag adds no separator to a name: "My.PC_1" becomes "mypc1".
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

std::string folderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && !isFolderSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

int createNamedFd(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        tempPath = tempName(path, processId(), attempt);
        const int fd = createNewFile(tempPath);
        if (fd >= 0) return fd;
        // Only a taken name is worth another attempt.
        if (errno != EEXIST) break;
    }
    tempPath.clear();
    return -1;
}

FileHandle createNamedFileBeside(const char* path, std::string& tempPath) {
    const int fd = createNamedFd(path, tempPath);
    if (fd < 0) return nullptr;
    FileHandle file(streamOfNewFile(fd));
    if (!file) {
        closeNewFile(fd);
        std::remove(tempPath.c_str());
        tempPath.clear();
        // Set last, since the cleanup above may change errno.
        errno = EIO;
    }
    return file;
}
