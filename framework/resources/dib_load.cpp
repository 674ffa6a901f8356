/*
 * Turns a failed picture read into a message box, so a caller of the loader only has to test the
 * result for null.
 */
#include "framework/resources/dib_load.h"

#include <cstdlib>
#include <cstring>

#include "framework/gl/scene_steps.h"
#include "platform/win32.h"

DibImage* loadDibImage(const char* path) {
    const WatchedStep watched(SceneStep::picture);
    DibImage* image = nullptr;
    const DibStatus status = readDibFile(path, &image);
    if (status == DibStatus::ok) return image;
    showDibFailure(status, path);
    return nullptr;
}

void showDibFailure(DibStatus status, const char* path) {
    char fixed[256];
    // An open failure's text takes 27 bytes beyond the path, terminator included. Paths of up to
    // 224 characters stay in the stack buffer.
    const size_t needed = std::strlen(path) + 32;
    char* text = needed <= sizeof fixed ? fixed : static_cast<char*>(std::malloc(needed));
    if (text == nullptr) {
        // Without room for the path the box still names the failure.
        MessageBoxA(GetFocus(), "Out of memory.", "Error", MB_OK);
        return;
    }
    formatDibMessage(status, path, text, needed <= sizeof fixed ? sizeof fixed : needed);
    MessageBoxA(GetFocus(), text, "Error", MB_OK);
    if (text != fixed) std::free(text);
}
