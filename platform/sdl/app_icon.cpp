// The program icon, resource 101: the same .ico file the Windows build
// compiles as a resource, embedded into the executable by the build.
#include <cstddef>
#include <cstdio>

#include "platform/sdl/ico_decoder.h"
#include "platform/sdl/sdl_layer.h"

extern const unsigned char appIconData[];
extern const std::size_t appIconData_size;

namespace {

const int iconResourceId = 101;
const int iconSize = 32;

HICON__ programIcon = {nullptr};
sdl_layer::IconImage programIconImage;
bool iconDecoded = false;

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (instance != sdl_layer::moduleHandle() || iconName != MAKEINTRESOURCEA(iconResourceId)) {
        return nullptr;
    }
    if (!iconDecoded) {
        if (!sdl_layer::decodeIcon(appIconData, appIconData_size, iconSize, &programIconImage)) {
            return nullptr;
        }
        iconDecoded = true;
        // The surface borrows the decoded pixels, which live as long as the process.
        programIcon.surface = SDL_CreateRGBSurfaceWithFormatFrom(
            programIconImage.rgba.data(), programIconImage.width, programIconImage.height, 32,
            programIconImage.width * 4, SDL_PIXELFORMAT_RGBA32);
    }
    return &programIcon;
}
