/*
 * Converts a NUL-terminated Windows-1252 string to UTF-8 in two steps: each byte becomes a code
 * point, through a table for 0x80-0x9F and unchanged elsewhere, and the code point is then
 * appended as one to three bytes. A null pointer gives an empty string.
 */
#include "platform/sdl/text_encoding.h"

#include <cstdint>

namespace sdl_layer {

namespace {

// 0x80-0x9F, where Windows-1252 differs from Latin-1. The five unassigned
// bytes keep their C1 code points, as Windows' own conversion does.
const uint16_t highControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes suffice, as no table entry needs more: byte 0x80 maps to 0x20AC and comes out as E2
// 82 AC.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::string windows1252ToUtf8(const char* text) {
    std::string out;
    if (!text) {
        return out;
    }
    // Read as unsigned, since bytes from 0x80 up would be negative in a signed char.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        uint32_t codePoint = *p;
        if (codePoint >= 0x80 && codePoint < 0xA0) {
            codePoint = highControlRange[codePoint - 0x80];
        }
        appendUtf8(out, codePoint);
    }
    return out;
}

}  // namespace sdl_layer
