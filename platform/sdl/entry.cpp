// main() of the programs on Linux: the Win32 entry point with Windows'
// arguments (the command line without the program name).
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sdl/allocator_tuning.h"
#include "platform/win32.h"

namespace {

// Started with a standard stream closed, the next file opened would take its
// number: the X connection on fd 2 would then receive the message boxes'
// echo in its protocol stream, and the program would wait on it for ever.
void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardStreams();
    tuneAllocatorForFrames();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, &commandLine[0], SW_SHOWDEFAULT);
}
