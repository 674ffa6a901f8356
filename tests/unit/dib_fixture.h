// Builds small BMP files in memory, so that each decoder case shows exactly
// the header field or pixel byte it is about.
#pragma once

#include <cstdint>
#include <vector>

struct BmpFixture {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    bool bare = false;            // no "BM" file header: the info header at byte 0
    bool withMasks = false;       // three bit-field masks after a 40-byte header
    uint32_t masks[3] = {0, 0, 0};
    std::vector<uint32_t> palette;  // 0x00RRGGBB, stored as B, G, R (, 0)
    std::vector<unsigned char> pixels;  // exactly as stored, padding included
    int64_t offsetAdjust = 0;     // added to the pixel offset the file header names
};

inline void putLe(std::vector<unsigned char>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline std::vector<unsigned char> buildBmp(const BmpFixture& f) {
    std::vector<unsigned char> info;
    putLe(info, f.headerSize, 4);
    if (f.headerSize == 12) {
        putLe(info, uint16_t(f.width), 2);
        putLe(info, uint16_t(f.height), 2);
        putLe(info, f.planes, 2);
        putLe(info, f.bitCount, 2);
    } else {
        putLe(info, uint32_t(f.width), 4);
        putLe(info, uint32_t(f.height), 4);
        putLe(info, f.planes, 2);
        putLe(info, f.bitCount, 2);
        putLe(info, f.compression, 4);
        putLe(info, f.pixels.size(), 4);
        putLe(info, 2835, 4);
        putLe(info, 2835, 4);
        putLe(info, f.colorsUsed, 4);
        putLe(info, 0, 4);
        // Later header kinds: their extra fields are zeros here.
        while (info.size() < f.headerSize) info.push_back(0);
    }
    if (f.withMasks) {
        for (uint32_t mask : f.masks) putLe(info, mask, 4);
    }
    for (uint32_t colour : f.palette) {
        info.push_back(static_cast<unsigned char>(colour));
        info.push_back(static_cast<unsigned char>(colour >> 8));
        info.push_back(static_cast<unsigned char>(colour >> 16));
        if (f.headerSize != 12) info.push_back(0);
    }
    std::vector<unsigned char> out;
    if (!f.bare) {
        const uint64_t offset = 14 + info.size() + f.offsetAdjust;
        out.push_back('B');
        out.push_back('M');
        putLe(out, 14 + info.size() + f.pixels.size(), 4);
        putLe(out, 0, 4);
        putLe(out, uint32_t(offset), 4);
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), f.pixels.begin(), f.pixels.end());
    return out;
}
