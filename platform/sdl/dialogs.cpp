// Message boxes: on an X display the layer's own (x11_message_box.cpp),
// and SDL's where that cannot be shown (on Wayland SDL's asks zenity); each
// echoed to standard error so that a run without anyone watching still
// tells what happened.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_layer.h"
#include "platform/sdl/standard_error.h"
#include "platform/sdl/text_encoding.h"
#include "platform/sdl/x11_message_box.h"
#include "platform/sdl/x11_window_loss.h"

namespace {

// The answer given when no dialog can be shown. For a question the safe
// answer is No: nobody is there to agree to anything.
int defaultAnswer(UINT type) {
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// Windows labels a box's buttons in the user's language; here the locale
// for messages tells it, by the usual precedence.
bool germanMessages() {
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && value[0]) {
            locale = value;
            break;
        }
    }
    if (!locale || std::strncmp(locale, "de", 2) != 0) {
        return false;
    }
    const char next = locale[2];
    return next == '\0' || next == '_' || next == '.' || next == '@';
}

Uint32 messageBoxIconFlags(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION:
        return SDL_MESSAGEBOX_WARNING;
    case 0:
        return 0;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// The X window a box stands above: its owner's, and for a box without one
// the program's newest window on screen. On Windows an ownerless box of the
// foreground thread opens active, above that thread's full-screen window;
// on X only the transient hint keeps a window manager from putting it
// behind. The box still has no owner: nothing is disabled while it waits.
unsigned long boxParent(HWND owner) {
    if (sdl_layer::isLiveWindow(owner) && owner->sdlWindow && !owner->xWindowGone) {
        return sdl_layer::xWindowOf(owner->sdlWindow);
    }
    const std::vector<HWND>& live = sdl_layer::liveWindowList();
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if ((*it)->visible && (*it)->sdlWindow && !(*it)->xWindowGone) {
            return sdl_layer::xWindowOf((*it)->sdlWindow);
        }
    }
    return 0;
}

}  // namespace

using namespace sdl_layer;

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Windows shows "Error" for a box without a caption.
    std::string captionUtf8 = caption ? windows1252ToUtf8(caption) : std::string("Error");
    std::string textUtf8 = windows1252ToUtf8(text);
    tellStandardError("[%s] %s\n", captionUtf8.c_str(), textUtf8.c_str());

    // Test runs set this so that a box never waits for a keyboard nobody uses.
    const char* mode = std::getenv("VELMORA_MESSAGE_BOXES");
    if (mode && std::strcmp(mode, "stderr") == 0) {
        return defaultAnswer(type);
    }

    const bool german = germanMessages();
    BoxButton buttons[2];
    int buttonCount = 0;
    if ((type & MB_TYPEMASK) == MB_YESNO) {
        buttons[0] = {IDYES, german ? "Ja" : "Yes"};
        buttons[1] = {IDNO, german ? "Nein" : "No"};
        buttonCount = 2;
    } else {
        buttons[0] = {IDOK, "OK"};
        buttonCount = 1;
    }

    // Not SDL's own X11 box, which is unreadable on 16- and 30-bit screens.
    int pressed = showX11MessageBox(captionUtf8, textUtf8, buttons, buttonCount, boxParent(owner));
    if (pressed < 0) {
        SDL_MessageBoxButtonData sdlButtons[2];
        for (int i = 0; i < buttonCount; ++i) {
            sdlButtons[i] = {0, buttons[i].id, buttons[i].label.c_str()};
        }
        sdlButtons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        sdlButtons[buttonCount - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

        SDL_MessageBoxData box;
        std::memset(&box, 0, sizeof box);
        box.flags = messageBoxIconFlags(type);
        box.window = isLiveWindow(owner) ? owner->sdlWindow : nullptr;
        box.title = captionUtf8.c_str();
        box.message = textUtf8.c_str();
        box.numbuttons = buttonCount;
        box.buttons = sdlButtons;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            tellStandardError("(no message box could be shown: %s)\n", SDL_GetError());
            return defaultAnswer(type);
        }
    }
    if (pressed <= 0) {
        // Closed without a button.
        return defaultAnswer(type);
    }
    return pressed;
}
