// A decoder for Windows .ico files with uncompressed DIB images (1, 4, 8,
// 24 or 32 bits per pixel), as the program icon resource is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdl_layer {

struct IconImage {
    int width = 0;
    int height = 0;
    // Top row first, four bytes a pixel: red, green, blue, alpha.
    std::vector<uint8_t> rgba;
};

// Decodes the image of the given size (or, if there is none, the first
// entry). False for a damaged or unsupported file; never reads outside data.
bool decodeIcon(const uint8_t* data, size_t size, int wantedSize, IconImage* image);

}  // namespace sdl_layer
