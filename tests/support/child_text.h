// What a piece of a test returns when it runs in a process of its own: for
// a case that changes the process (its user, its limits, its signals, its
// mounts) or may end it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

// The text what returns in a child process, followed by how the child
// ended when it did not end well.
inline std::string textOfChild(const std::function<std::string()>& what) {
    int channel[2];
    if (pipe(channel) != 0) return "(no pipe)";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const std::string text = what();
        const ssize_t written = write(channel[1], text.data(), text.size());
        _exit(written == ssize_t(text.size()) ? 0 : 2);
    }
    close(channel[1]);
    std::string text;
    char chunk[512];
    ssize_t n;
    while ((n = read(channel[0], chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return text + "(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return text + "(child failed)";
    return text;
}
