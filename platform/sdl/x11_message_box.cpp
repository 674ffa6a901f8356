// The layer's own box, as SDL 2.26's X11 box hands its 0xRRGGBB colours to
// the server as pixel values: only a 24-bit screen shows them as meant (its
// grey background comes out teal on 16- and 30-bit ones). It can go once
// the SDL the layer builds on packs them for the visual, as its simple box
// on an Xvfb of depth 16 and 30 then shows.
#include "platform/sdl/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sdl/x11_calls.h"

namespace sdl_layer {

namespace {

// UTF-8 to the font's 16-bit code points; what lies beyond them shows as '?'.
std::vector<XChar2b> toChar2b(const std::string& text) {
    // Bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, and E2 82 AC give 0x20AC, stored as byte1 0x20 and
    // byte2 0xAC. A stray continuation byte or a two- or three-byte sequence cut off by the end
    // becomes one '?' and advances a single byte.
    std::vector<XChar2b> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        unsigned code = '?';
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xe0) == 0xc0 && i + 1 < text.size()) {
            code = ((lead & 0x1fu) << 6) | (text[i + 1] & 0x3fu);
            length = 2;
        } else if ((lead & 0xf0) == 0xe0 && i + 2 < text.size()) {
            code = ((lead & 0x0fu) << 12) | ((text[i + 1] & 0x3fu) << 6) | (text[i + 2] & 0x3fu);
            length = 3;
        } else if ((lead & 0xf8) == 0xf0) {
            // The code stays '?', one for the whole sequence. If the text ends early, i passes its
            // size and the loop stops.
            length = 4;
        }
        XChar2b c;
        c.byte1 = static_cast<unsigned char>(code >> 8);
        c.byte2 = static_cast<unsigned char>(code & 0xff);
        out.push_back(c);
        i += length;
    }
    return out;
}

// Lines of at most maxWidth pixels, broken at spaces where a line is too long.
std::vector<std::vector<XChar2b>> wrapLines(const XCalls& x, XFontStruct* font,
                                            const std::string& text, int maxWidth) {
    std::vector<std::vector<XChar2b>> lines;
    size_t start = 0;
    // The <= lets an empty text yield one empty line, and "a\n" yield two: "a" and an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<XChar2b> line = toChar2b(text.substr(start, end - start));
        while (x.XTextWidth16(font, line.data(), static_cast<int>(line.size())) > maxWidth) {
            // Shrinks to the longest prefix that fits but never below one character, so each pass
            // removes something even if a single glyph is too wide.
            size_t fit = line.size();
            while (fit > 1 && x.XTextWidth16(font, line.data(), static_cast<int>(fit)) > maxWidth) --fit;
            // The search starts at the first character that does not fit, so a word ending exactly
            // at the limit stays whole. For "hello world" with fit 8 it steps back to the space at
            // 5; with fit 5 it stops there at once.
            size_t breakAt = fit;
            while (breakAt > 0 && !(line[breakAt].byte1 == 0 && line[breakAt].byte2 == ' ')) --breakAt;
            // No space to break at, so the word itself is cut where it stops fitting.
            if (breakAt == 0) breakAt = fit;
            lines.emplace_back(line.begin(), line.begin() + static_cast<long>(breakAt));
            // Drops the spaces at the break, so the continuation does not start indented; spaces
            // that open the original line are kept.
            size_t rest = breakAt;
            while (rest < line.size() && line[rest].byte1 == 0 && line[rest].byte2 == ' ') ++rest;
            line.erase(line.begin(), line.begin() + static_cast<long>(rest));
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

const int padding = 20;
const int buttonHeight = 26;
const int buttonMinWidth = 88;
const int buttonGap = 10;
// The button with 12 pixels above and below it: 26 + 24 = 50.
const int stripHeight = buttonHeight + 2 * 12;

}  // namespace

// Blocks in its own event loop until the box is answered. Returns the chosen button's id, 0 when
// the box is closed or destroyed without a choice, and -1 when there are no buttons, no display or
// no font. A caller that must tell these apart should not use 0 or -1 as an id.
int showX11MessageBox(const std::string& title, const std::string& text, const BoxButton* buttons,
                      int buttonCount, unsigned long transientFor) {
    const XCalls* x = xCalls(libX11);
    // A separate connection, so the loop below takes no events meant for SDL's. At least one
    // button is required, because the focus arithmetic divides by the count and Escape reads the
    // last entry.
    Display* display = x && buttonCount > 0 ? x->XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        return -1;
    }
    XFontStruct* font = nullptr;
    // Tried in order. The iso10646-1 fonts are indexed by Unicode code point, which is what
    // toChar2b produces; "fixed" is the last resort.
    for (const char* name : {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
                             "-*-*-medium-r-normal--*-120-*-*-*-*-iso10646-1", "fixed"}) {
        if ((font = x->XLoadQueryFont(display, name))) break;
    }
    if (!font) {
        x->XCloseDisplay(display);
        return -1;
    }
    const int screen = DefaultScreen(display);
    const Colormap colormap = DefaultColormap(display, screen);
    // Asked of the colormap, so each is packed as this visual packs it.
    auto colour = [&](unsigned rgb) {
        XColor c;
        // X colour channels have 16 bits. Multiplying by 0x101 repeats the byte, so 0xf0 becomes
        // 0xf0f0 and 0xff reaches the full 0xffff.
        c.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 0x101);
        c.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 0x101);
        c.blue = static_cast<unsigned short>((rgb & 0xff) * 0x101);
        c.flags = DoRed | DoGreen | DoBlue;
        return x->XAllocColor(display, colormap, &c) ? c.pixel : BlackPixel(display, screen);
    };
    const unsigned long background = colour(0xffffff);
    const unsigned long strip = colour(0xf0f0f0);
    const unsigned long ink = colour(0x000000);
    const unsigned long face = colour(0xe1e1e1);
    const unsigned long edge = colour(0xadadad);
    const unsigned long focusEdge = colour(0x0078d7);

    const int lineHeight = font->ascent + font->descent + 2;
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    // The wrap width follows the screen between 200 and 600 pixels: a 1920-wide screen gives 600,
    // a 640-wide one 640 - 80 = 560.
    const std::vector<std::vector<XChar2b>> lines =
        wrapLines(*x, font, text, std::max(200, std::min(600, screenWidth - 4 * padding)));
    std::vector<std::vector<XChar2b>> labels;
    // All buttons share the width of the widest label plus 24 pixels of margin, never less than
    // the minimum: a 70-pixel label gives 94, a 40-pixel one stays at 88.
    int buttonWidth = buttonMinWidth;
    for (int i = 0; i < buttonCount; ++i) {
        labels.push_back(toChar2b(buttons[i].label));
        buttonWidth = std::max(buttonWidth, x->XTextWidth16(font, labels.back().data(),
                                                           static_cast<int>(labels.back().size())) + 24);
    }
    int textWidth = 0;
    for (const auto& line : lines) {
        textWidth = std::max(textWidth, x->XTextWidth16(font, line.data(), static_cast<int>(line.size())));
    }
    const int buttonsWidth = buttonCount * buttonWidth + (buttonCount - 1) * buttonGap;
    const int width = std::max(textWidth, buttonsWidth) + 2 * padding;
    const int height = 2 * padding + static_cast<int>(lines.size()) * lineHeight + stripHeight;
    // Centred, but kept at the screen's left and top edges if the box is larger than the screen.
    const int left = std::max(0, (screenWidth - width) / 2);
    const int top = std::max(0, (screenHeight - height) / 2);

    // Created unmapped. The title, type, owner and size hints are set before XMapRaised, so the
    // window manager finds them when it first handles the window.
    Window window = x->XCreateSimpleWindow(display, RootWindow(display, screen), left, top,
                                          static_cast<unsigned>(width), static_cast<unsigned>(height),
                                          0, ink, background);
    const Atom utf8 = x->XInternAtom(display, "UTF8_STRING", False);
    const auto* titleBytes = reinterpret_cast<const unsigned char*>(title.c_str());
    const int titleLength = static_cast<int>(title.size());
    // The title goes into both the EWMH property and the older WM_NAME, for window managers that
    // read only the latter.
    x->XChangeProperty(display, window, x->XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                      PropModeReplace, titleBytes, titleLength);
    x->XChangeProperty(display, window, XA_WM_NAME, utf8, 8, PropModeReplace, titleBytes,
                      titleLength);
    Atom dialogType = x->XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes format 32 data as an array of long, whatever the size of long; Atom and Window
    // are both unsigned long, so their addresses can be passed directly.
    x->XChangeProperty(display, window, x->XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                      XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialogType), 1);
    // Zero means the box has no owner window.
    if (transientFor) {
        Window parent = transientFor;
        x->XChangeProperty(display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&parent), 1);
    }
    // Having this protocol makes the window manager send a message on close; without it, it may
    // cut the connection, which by default ends the process in Xlib.
    Atom deleteWindow = x->XInternAtom(display, "WM_DELETE_WINDOW", False);
    x->XSetWMProtocols(display, window, &deleteWindow, 1);
    // A box of fixed size where it was put.
    XSizeHints hints;
    // Clears the fields that are not set below; flags tells the window manager which ones to read.
    std::memset(&hints, 0, sizeof hints);
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = left;
    hints.y = top;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    x->XSetWMNormalHints(display, window, &hints);
    // StructureNotifyMask brings the DestroyNotify handled below. ClientMessage needs no mask.
    x->XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                        StructureNotifyMask);
    GC gc = x->XCreateGC(display, window, 0, nullptr);
    x->XSetFont(display, gc, font->fid);
    x->XMapRaised(display, window);

    // Lays the row against the right padding. With width 400 and two 88-pixel buttons the row is
    // 186 wide, so they start at 194 and 292 and the last ends at 380.
    auto buttonLeft = [&](int i) { return width - padding - buttonsWidth + i * (buttonWidth + buttonGap); };
    const int buttonTop = height - stripHeight + 12;
    // The first button starts focused, so Return picks it unless the focus is moved.
    int focused = 0;
    int pressedButton = -1;
    // Repaints the whole box, since the server need not keep its contents. The two background
    // areas go first, as they would cover the text and buttons.
    auto draw = [&] {
        x->XSetForeground(display, gc, background);
        x->XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height - stripHeight));
        x->XSetForeground(display, gc, strip);
        x->XFillRectangle(display, window, gc, 0, height - stripHeight, static_cast<unsigned>(width),
                         static_cast<unsigned>(stripHeight));
        x->XSetForeground(display, gc, ink);
        // X places text by its baseline, so the first line sits one ascent below the padding.
        int baseline = padding + font->ascent;
        for (const auto& line : lines) {
            x->XDrawString16(display, window, gc, padding, baseline, line.data(),
                            static_cast<int>(line.size()));
            baseline += lineHeight;
        }
        for (int i = 0; i < buttonCount; ++i) {
            const int bx = buttonLeft(i);
            x->XSetForeground(display, gc, face);
            x->XFillRectangle(display, window, gc, bx, buttonTop, static_cast<unsigned>(buttonWidth),
                             static_cast<unsigned>(buttonHeight));
            x->XSetForeground(display, gc, i == focused ? focusEdge : edge);
            // XDrawRectangle covers one pixel more than the size it is given, hence the - 1: 87
            // outlines exactly 88 pixels.
            x->XDrawRectangle(display, window, gc, bx, buttonTop, static_cast<unsigned>(buttonWidth - 1),
                             static_cast<unsigned>(buttonHeight - 1));
            // A second outline one pixel further in makes the focused edge two pixels thick.
            if (i == focused) {
                x->XDrawRectangle(display, window, gc, bx + 1, buttonTop + 1,
                                 static_cast<unsigned>(buttonWidth - 3),
                                 static_cast<unsigned>(buttonHeight - 3));
            }
            const int labelWidth = x->XTextWidth16(font, labels[static_cast<size_t>(i)].data(),
                                                  static_cast<int>(labels[static_cast<size_t>(i)].size()));
            x->XSetForeground(display, gc, ink);
            // Centres the label by ascent and descent: with 11 and 2 in a 26-pixel button the
            // baseline is at (26 + 11 - 2) / 2 = 17, leaving 6 pixels above and 7 below.
            x->XDrawString16(display, window, gc, bx + (buttonWidth - labelWidth) / 2,
                            buttonTop + (buttonHeight + font->ascent - font->descent) / 2,
                            labels[static_cast<size_t>(i)].data(),
                            static_cast<int>(labels[static_cast<size_t>(i)].size()));
        }
    };
    // Gives the button under a point, or -1 in the gaps and elsewhere. It uses the same buttonLeft
    // and buttonTop as draw, so clicks match what is painted.
    auto buttonAt = [&](int px, int py) {
        for (int i = 0; i < buttonCount; ++i) {
            if (px >= buttonLeft(i) && px < buttonLeft(i) + buttonWidth && py >= buttonTop &&
                py < buttonTop + buttonHeight) {
                return i;
            }
        }
        return -1;
    };

    // Stays 0 if the loop ends by a close request or by the window's destruction.
    int answer = 0;
    bool open = true;
    while (open) {
        XEvent event;
        x->XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            // Exposures come in series; count is how many still follow, so only the last one
            // triggers a repaint.
            if (event.xexpose.count == 0) draw();
            break;
        case KeyPress: {
            const KeySym key = x->XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_space) {
                answer = buttons[focused].id;
                open = false;
            } else if (key == XK_Escape) {
                // Escape answers with the last button, so callers should put the cancelling choice
                // there.
                answer = buttons[buttonCount - 1].id;
                open = false;
            } else if (key == XK_Tab || key == XK_Right || key == XK_Down) {
                focused = (focused + 1) % buttonCount;
                draw();
            } else if (key == XK_ISO_Left_Tab || key == XK_Left || key == XK_Up) {
                // Adding buttonCount - 1 steps back without going negative: from 0 with three
                // buttons, (0 + 2) % 3 = 2.
                focused = (focused + buttonCount - 1) % buttonCount;
                draw();
            }
            break;
        }
        case ButtonPress:
            if (event.xbutton.button == Button1) pressedButton = buttonAt(event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            // A click counts only if press and release hit the same button, so dragging off it
            // before letting go cancels.
            if (event.xbutton.button == Button1 && pressedButton >= 0 &&
                buttonAt(event.xbutton.x, event.xbutton.y) == pressedButton) {
                answer = buttons[pressedButton].id;
                open = false;
            }
            pressedButton = -1;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) open = false;
            break;
        case DestroyNotify:
            // Another client took it away.
            window = 0;
            open = false;
            break;
        default:
            break;
        }
    }
    x->XFreeGC(display, gc);
    // Zero after DestroyNotify: destroying a window that is already gone would raise a BadWindow
    // error, which Xlib's default handler answers by exiting.
    if (window) {
        x->XDestroyWindow(display, window);
    }
    // The font and the graphics context belong to this connection, so they are released before it
    // closes.
    x->XFreeFont(display, font);
    x->XCloseDisplay(display);
    return answer;
}

}  // namespace sdl_layer
