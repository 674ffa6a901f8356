// The layer's pure translations: Windows-1252 texts, SDL keys, key-message
// parameters and the tick count.
#include <gtest/gtest.h>

#include <string>

#include "platform/sdl/clock.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/text_encoding.h"

namespace {

using sdl_layer::windows1252ToUtf8;

struct TextCase {
    const char* windows1252;
    const char* utf8;
};

TEST(SdlTextEncoding, ConvertsWindows1252ToUtf8) {
    const TextCase cases[] = {
        {"", ""},
        {"plain ASCII ~", "plain ASCII ~"},
        // The shell's own messages.
        {"Vollbild Modus wird nicht unterst\xFCtzt. Weiter im Fenster ?",
         "Vollbild Modus wird nicht unterst\xC3\xBCtzt. Weiter im Fenster ?"},
        {"r\xFC" "ckg\xE4ngig", "r\xC3\xBC" "ckg\xC3\xA4ngig"},
        // Where Windows-1252 leaves Latin-1: the euro, quotes, the last one.
        {"\x80", "\xE2\x82\xAC"},
        {"\x84\x93\x94", "\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x9D"},
        {"\x9F", "\xC5\xB8"},
        // Unassigned bytes keep their C1 code points.
        {"\x81\x9D", "\xC2\x81\xC2\x9D"},
        // Latin-1 proper, at both ends.
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"\xDF\xC4\xD6\xDC", "\xC3\x9F\xC3\x84\xC3\x96\xC3\x9C"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(windows1252ToUtf8(c.windows1252), std::string(c.utf8)) << c.windows1252;
    }
}

TEST(SdlTextEncoding, NullTextIsEmpty) {
    EXPECT_EQ(windows1252ToUtf8(nullptr), std::string());
}

struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    int virtualKey;
};

TEST(SdlKeyMap, GivesWindowsVirtualKeyCodes) {
    const KeyCase cases[] = {
        // The three keys the programs read.
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x1B},
        {SDL_SCANCODE_F8, SDLK_F8, 0x77},
        {SDL_SCANCODE_L, SDLK_l, 0x4C},
        // Letters follow the layout: the key right of T on a German board.
        {SDL_SCANCODE_Y, SDLK_z, 'Z'},
        {SDL_SCANCODE_Z, SDLK_y, 'Y'},
        {SDL_SCANCODE_A, SDLK_a, 'A'},
        {SDL_SCANCODE_0, SDLK_0, '0'},
        {SDL_SCANCODE_9, SDLK_9, '9'},
        // Both halves of a modifier pair give the one code.
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0x10},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0x10},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11},
        {SDL_SCANCODE_LALT, SDLK_LALT, 0x12},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0x0D},
        {SDL_SCANCODE_F1, SDLK_F1, 0x70},
        {SDL_SCANCODE_F4, SDLK_F4, 0x73},
        {SDL_SCANCODE_F10, SDLK_F10, 0x79},
        {SDL_SCANCODE_F12, SDLK_F12, 0x7B},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, 0x28},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 0x60},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA},
        // Keys Windows has no virtual-key code for here.
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
        {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},
        // Named keys go by what the layout makes them (caps:swapescape,
        // ctrl:swapcaps, a board with its function keys moved) ...
        {SDL_SCANCODE_CAPSLOCK, SDLK_ESCAPE, 0x1B},
        {SDL_SCANCODE_ESCAPE, SDLK_CAPSLOCK, 0x14},
        {SDL_SCANCODE_CAPSLOCK, SDLK_LCTRL, 0x11},
        {SDL_SCANCODE_LCTRL, SDLK_CAPSLOCK, 0x14},
        {SDL_SCANCODE_F1, SDLK_F8, 0x77},
        {SDL_SCANCODE_F24, SDLK_F24, 0x87},
        {SDL_SCANCODE_F13, SDLK_F13, 0x7C},
        {SDL_SCANCODE_RALT, SDLK_MODE, 0x12},
        {SDL_SCANCODE_KP_7, SDLK_HOME, 0x24},
        // ... and a key the layout makes a character or a key without a
        // code is none of them, wherever it is.
        {SDL_SCANCODE_ESCAPE, SDLK_1, 0},
        {SDL_SCANCODE_ESCAPE, SDLK_MUTE, 0},
        {SDL_SCANCODE_F8, SDLK_PERIOD, 0},
        // Where the layout gives a key no meaning, its place decides.
        {SDL_SCANCODE_ESCAPE, SDLK_UNKNOWN, 0x1B},
        {SDL_SCANCODE_F8, SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN), 0x77},
        // Digits, punctuation and the keypad go by place: French AZERTY's
        // digit row types & and the quote, German's key right of 0 types ß.
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
        {SDL_SCANCODE_4, SDLK_QUOTE, '4'},
        {SDL_SCANCODE_MINUS, 0xDF, 0xBD},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 0x67},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(sdl_layer::virtualKeyFor(c.scancode, c.keycode), c.virtualKey)
            << SDL_GetScancodeName(c.scancode);
    }
}

TEST(SdlKeyMap, EveryCodeFitsTheProgramsKeyTable) {
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        int code = sdl_layer::virtualKeyFor(static_cast<SDL_Scancode>(scancode), SDLK_UNKNOWN);
        EXPECT_GE(code, 0);
        EXPECT_LT(code, 256) << scancode;
    }
}

struct KeyParamCase {
    bool down;
    bool repeated;
    bool alt;
    uint32_t lParam;
};

TEST(SdlKeyMessages, LParamCarriesRepeatCountPreviousStateAndTransition) {
    const KeyParamCase cases[] = {
        {true, false, false, 0x00000001u},
        {true, true, false, 0x40000001u},
        {false, false, false, 0xC0000001u},
        {true, false, true, 0x20000001u},
        {false, false, true, 0xE0000001u},
    };
    for (const KeyParamCase& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(sdl_layer::keyMessageParam(c.down, c.repeated, c.alt)),
                  c.lParam)
            << c.down << c.repeated << c.alt;
    }
}

struct TickCase {
    uint64_t seconds;
    uint64_t nanoseconds;
    uint32_t ticks;
};

TEST(SdlClock, MillisecondsWrapAtTwoToTheThirtyTwo) {
    const TickCase cases[] = {
        {0, 0, 0},
        {0, 999999, 0},
        {1, 999999999, 1999},
        {4294967, 295000000, 4294967295u},
        // 2^32 ms is 49.7 days of uptime.
        {4294967, 296000000, 0},
        {4294967, 297500000, 1},
        {2 * 4294967ull, 592000000, 0},
    };
    for (const TickCase& c : cases) {
        EXPECT_EQ(sdl_layer::ticksFromMonotonic(c.seconds, c.nanoseconds), c.ticks)
            << c.seconds << "s " << c.nanoseconds << "ns";
    }
}

}  // namespace
