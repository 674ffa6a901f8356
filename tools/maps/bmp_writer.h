// A tiny writer for 24-bit BMP files with a 40-byte info header, the form the
// programs' image loader reads. Pixels come in as RGB rows, bottom row first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct RgbImage {
    int32_t width = 0;
    int32_t height = 0;
    // 3 bytes a pixel (red, green, blue), rows packed, row 0 is the bottom row.
    std::vector<uint8_t> pixels;

    RgbImage(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 3, 0) {}
    uint8_t* at(int32_t x, int32_t y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline std::vector<uint8_t> encodeBmp24(const RgbImage& image) {
    const uint32_t rowBytes = (uint32_t(image.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(image.height);
    std::vector<uint8_t> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    putLe32(out, 54 + imageBytes);
    putLe32(out, 0);
    putLe32(out, 54);
    putLe32(out, 40);
    putLe32(out, uint32_t(image.width));
    putLe32(out, uint32_t(image.height));  // positive: bottom-up
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0);  // BI_RGB
    putLe32(out, imageBytes);
    putLe32(out, 2835);  // 72 dpi, so viewers show it at a sensible size
    putLe32(out, 2835);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = &image.pixels[size_t(y) * size_t(image.width) * 3];
        for (int32_t x = 0; x < image.width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x + 0]);
        }
        for (uint32_t pad = uint32_t(image.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    return out;
}

inline bool writeFile(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "cannot create %s\n", path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}
