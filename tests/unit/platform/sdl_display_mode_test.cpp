// Which of the modes SDL lists meets a full-screen request: the width, the
// height and the colour depth the shell asks for.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sdl/sdl_layer.h"

namespace {

struct ModeCase {
    const char* screen;
    Uint32 format;
    int width;
    int height;
    bool matches;
};

DEVMODEA request(DWORD fields, DWORD bits, DWORD width, DWORD height) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = 148;
    mode.dmFields = fields;
    mode.dmBitsPerPel = bits;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return mode;
}

TEST(SdlDisplayMode, MatchesThe32BitRequestOnEveryXDepthWhereTheSizeFits) {
    // The shell's request: 640 x 480 at 32 bits, no frequency.
    const DEVMODEA wanted = request(0x1C0000, 32, 640, 480);
    const ModeCase cases[] = {
        // Depth 24 is a 32-bit pixel on X.
        {"24-bit", SDL_PIXELFORMAT_RGB888, 640, 480, true},
        {"32-bit with alpha", SDL_PIXELFORMAT_ARGB8888, 640, 480, true},
        // SDL names no format for a 30-bit screen.
        {"30-bit", SDL_PIXELFORMAT_UNKNOWN, 640, 480, true},
        {"30-bit, other size", SDL_PIXELFORMAT_UNKNOWN, 800, 600, false},
        {"30-bit, other height", SDL_PIXELFORMAT_UNKNOWN, 640, 400, false},
        {"16-bit", SDL_PIXELFORMAT_RGB565, 640, 480, false},
        {"15-bit", SDL_PIXELFORMAT_RGB555, 640, 480, false},
        {"8-bit", SDL_PIXELFORMAT_INDEX8, 640, 480, false},
        {"24-bit, other width", SDL_PIXELFORMAT_RGB888, 800, 480, false},
    };
    for (const ModeCase& c : cases) {
        SDL_DisplayMode offered = {c.format, c.width, c.height, 60, nullptr};
        EXPECT_EQ(sdl_layer::modeMatches(offered, wanted), c.matches) << c.screen;
    }
}

TEST(SdlDisplayMode, AFieldNotNamedInTheRequestIsNotCompared) {
    SDL_DisplayMode sixteenBit = {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr};
    // Without DM_BITSPERPEL the depth is free.
    EXPECT_TRUE(sdl_layer::modeMatches(sixteenBit, request(0x180000, 32, 640, 480)));
    // Without the size fields only the depth counts.
    EXPECT_TRUE(sdl_layer::modeMatches(sixteenBit, request(0x040000, 16, 1, 1)));
    EXPECT_FALSE(sdl_layer::modeMatches(sixteenBit, request(0x040000, 32, 1, 1)));
}

}  // namespace
