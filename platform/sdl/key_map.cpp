/*
 * Turns an SDL key into a Windows virtual-key code in two steps. virtualKeyFor first takes a
 * keycode from a to z straight to its letter, so that letters follow the keyboard layout, and
 * otherwise searches a constant table by scancode, the key's position. The order matters, because
 * the table has rows for the letter positions too and would answer with the wrong letter on a
 * rearranged layout. No state is kept, so the result depends on the two arguments alone.
 */
#include "platform/sdl/key_map.h"

#include "platform/win32.h"

namespace sdl_layer {

namespace {

// Several scancodes may share a virtual key, but a scancode belongs in one row only, since the
// search stops at the first match.
struct KeyEntry {
    SDL_Scancode scancode;
    int virtualKey;
};

// Digits and letters have their own characters as codes, '0' to '9' and 'A' to 'Z'. Left and right
// Shift share a code, as do the two Enter keys, so a code cannot be turned back into a single
// scancode. The rows need no particular order.
const KeyEntry keyTable[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},       {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},        {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},         {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},        {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},            {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},          {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},        {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},         {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},              {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},            {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},          {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT}, {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_0, '0'},                   {SDL_SCANCODE_1, '1'},
    {SDL_SCANCODE_2, '2'},                   {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'},                   {SDL_SCANCODE_5, '5'},
    {SDL_SCANCODE_6, '6'},                   {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'},                   {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_A, 'A'},                   {SDL_SCANCODE_B, 'B'},
    {SDL_SCANCODE_C, 'C'},                   {SDL_SCANCODE_D, 'D'},
    {SDL_SCANCODE_E, 'E'},                   {SDL_SCANCODE_F, 'F'},
    {SDL_SCANCODE_G, 'G'},                   {SDL_SCANCODE_H, 'H'},
    {SDL_SCANCODE_I, 'I'},                   {SDL_SCANCODE_J, 'J'},
    {SDL_SCANCODE_K, 'K'},                   {SDL_SCANCODE_L, 'L'},
    {SDL_SCANCODE_M, 'M'},                   {SDL_SCANCODE_N, 'N'},
    {SDL_SCANCODE_O, 'O'},                   {SDL_SCANCODE_P, 'P'},
    {SDL_SCANCODE_Q, 'Q'},                   {SDL_SCANCODE_R, 'R'},
    {SDL_SCANCODE_S, 'S'},                   {SDL_SCANCODE_T, 'T'},
    {SDL_SCANCODE_U, 'U'},                   {SDL_SCANCODE_V, 'V'},
    {SDL_SCANCODE_W, 'W'},                   {SDL_SCANCODE_X, 'X'},
    {SDL_SCANCODE_Y, 'Y'},                   {SDL_SCANCODE_Z, 'Z'},
    {SDL_SCANCODE_LGUI, VK_LWIN},            {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},         {SDL_SCANCODE_KP_1, VK_NUMPAD1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2},         {SDL_SCANCODE_KP_3, VK_NUMPAD3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4},         {SDL_SCANCODE_KP_5, VK_NUMPAD5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6},         {SDL_SCANCODE_KP_7, VK_NUMPAD7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8},         {SDL_SCANCODE_KP_9, VK_NUMPAD9},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_F1, VK_F1},                {SDL_SCANCODE_F2, VK_F2},
    {SDL_SCANCODE_F3, VK_F3},                {SDL_SCANCODE_F4, VK_F4},
    {SDL_SCANCODE_F5, VK_F5},                {SDL_SCANCODE_F6, VK_F6},
    {SDL_SCANCODE_F7, VK_F7},                {SDL_SCANCODE_F8, VK_F8},
    {SDL_SCANCODE_F9, VK_F9},                {SDL_SCANCODE_F10, VK_F10},
    {SDL_SCANCODE_F11, VK_F11},              {SDL_SCANCODE_F12, VK_F12},
    {SDL_SCANCODE_F13, VK_F13},              {SDL_SCANCODE_F14, VK_F14},
    {SDL_SCANCODE_F15, VK_F15},              {SDL_SCANCODE_F16, VK_F16},
    {SDL_SCANCODE_F17, VK_F17},              {SDL_SCANCODE_F18, VK_F18},
    {SDL_SCANCODE_F19, VK_F19},              {SDL_SCANCODE_F20, VK_F20},
    {SDL_SCANCODE_F21, VK_F21},              {SDL_SCANCODE_F22, VK_F22},
    {SDL_SCANCODE_F23, VK_F23},              {SDL_SCANCODE_F24, VK_F24},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},      {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},          {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},     {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
};

}  // namespace

int virtualKeyFor(SDL_Scancode scancode, SDL_Keycode keycode) {
    // The letter keycodes are consecutive, so the distance from SDLK_a carries over to 'A'. On a
    // German layout the key at SDL_SCANCODE_Y has the keycode SDLK_z, and 'A' + 25 gives 'Z',
    // where the table would give 'Y'.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return 'A' + static_cast<int>(keycode - SDLK_a);
    }
    // The letter rows serve layouts without Latin letters: on a Russian one the key at
    // SDL_SCANCODE_A has a keycode outside a to z, and its row gives 'A'. The digit row works the
    // same way on a French layout, where the key at SDL_SCANCODE_1 means an ampersand but still
    // gives '1'.
    for (const KeyEntry& entry : keyTable) {
        if (entry.scancode == scancode) {
            return entry.virtualKey;
        }
    }
    // Reached by keys without a row, SDL_SCANCODE_UNKNOWN among them. No row holds 0, so a caller
    // can tell this from a real code.
    return 0;
}

}  // namespace sdl_layer
