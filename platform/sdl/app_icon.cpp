// The program icon, resource 101.
#include "platform/sdl/sdl_layer.h"

namespace {

HICON__ programIcon = {nullptr};

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    if (instance != sdl_layer::moduleHandle() || iconName != MAKEINTRESOURCEA(101)) {
        return nullptr;
    }
    return &programIcon;
}
