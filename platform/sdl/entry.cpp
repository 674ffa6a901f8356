// main() of the programs on Linux: the Win32 entry point with Windows'
// arguments (the command line without the program name).
#include <string>

#include "platform/sdl/allocator_tuning.h"
#include "platform/win32.h"

int main(int argc, char** argv) {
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
