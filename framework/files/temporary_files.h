// The named new files replaceFile writes beside their target, shared by the
// files of this folder: path.<host>.<process id>.<n>.new, made only under a
// name nothing has, and removed by a later run once their process has ended.
#pragma once

#include <cstdio>
#include <string>

#include "framework/files/regular_file.h"

constexpr int nameAttempts = 100;

// A named new file left this long is no longer being written: replaceFile
// writes its file in one go, in far less.
constexpr long long staleSeconds = 10 * 60;

// Which host, and which of its process-id spaces, a process id in a name
// belongs to: a folder shared between machines, or between containers,
// holds names of several. Empty when it cannot be told, and then no file is
// taken as this host's.
const std::string& hostTag();
int processId();

// Letters, digits and '-' of text, lower case: a host's name as a file name
// may hold it on any file system.
std::string tagOf(const std::string& text);

std::string tempName(const std::string& path, int pid, int attempt);

// The process id in a name tempName gave for targetName on this host,
// exactly as it wrote it; 0 for any other name, another host's included.
int processOfTempName(const std::string& name, const std::string& targetName);

bool isFolderSeparator(char c);
// path's folder with its separator ("" for the working folder), and its name.
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// Made anew or not at all: a name that is already taken, even by a dangling
// link, is never opened. A descriptor, or -1 with errno.
int createNewFile(const std::string& name);

// The named new file beside path as a descriptor; -1 with errno when none
// was made. tempPath receives its name.
int createNamedFd(const std::string& path, std::string& tempPath);

// A stream on the new file's descriptor, and the descriptor closed where
// none could be had.
std::FILE* streamOfNewFile(int fd);
void closeNewFile(int fd);

// The named new file as a stream: empty, under a name no other file has (created,
// never opened through a link); Windows' replaceFile writes through it. Public
// to the tests as well, which show through it that a taken name is passed
// over: on Linux replaceFile names its file only where the file system makes
// no unnamed ones.
FileHandle createNamedFileBeside(const char* path, std::string& tempPath);

// Removes from folder the named new files of targetName that processes of
// this host left, once they have ended and the file is stale; a link or a
// folder of such a name is left alone.
void removeStaleFiles(const std::string& folder, const std::string& targetName);
