#include "platform/sdl/ico_decoder.h"

namespace sdl_layer {

namespace {

const size_t directorySize = 6;
const size_t entrySize = 16;
const size_t infoHeaderSize = 40;
// Far beyond any icon; keeps a damaged header from sizing a huge buffer.
const int64_t maxDimension = 1024;

uint32_t read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t read32(const uint8_t* p) {
    return read16(p) | read16(p + 2) << 16;
}

// True when [offset, offset + length) lies inside a buffer of size bytes.
bool inside(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

bool decodeDib(const uint8_t* dib, size_t size, IconImage* image) {
    if (size < infoHeaderSize || read32(dib) < infoHeaderSize) {
        return false;
    }
    uint32_t headerSize = read32(dib);
    int64_t width = static_cast<int32_t>(read32(dib + 4));
    int64_t doubledHeight = static_cast<int32_t>(read32(dib + 8));
    uint32_t bitCount = read16(dib + 14);
    uint32_t compression = read32(dib + 16);
    uint32_t coloursUsed = read32(dib + 32);
    // The stored height counts the colour image and the mask.
    if (width <= 0 || width > maxDimension || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
        doubledHeight / 2 > maxDimension || compression != 0) {
        return false;
    }
    int64_t height = doubledHeight / 2;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        return false;
    }

    uint64_t paletteCount = 0;
    if (bitCount <= 8) {
        uint64_t fullPalette = 1u << bitCount;
        paletteCount = coloursUsed == 0 ? fullPalette : coloursUsed;
        if (paletteCount > fullPalette) {
            return false;
        }
    }
    uint64_t paletteOffset = headerSize;
    uint64_t colourOffset = paletteOffset + paletteCount * 4;
    uint64_t colourStride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    uint64_t maskOffset = colourOffset + colourStride * static_cast<uint64_t>(height);
    uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
    if (!inside(size, paletteOffset, paletteCount * 4) ||
        !inside(size, colourOffset, colourStride * static_cast<uint64_t>(height))) {
        return false;
    }
    // 32-bit images carry their own alpha and may leave the mask out.
    bool hasMask = inside(size, maskOffset, maskStride * static_cast<uint64_t>(height));
    if (!hasMask && bitCount != 32) {
        return false;
    }

    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->rgba.assign(static_cast<size_t>(width * height * 4), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Rows are stored bottom row first.
        const uint8_t* colours = dib + colourOffset + colourStride * static_cast<uint64_t>(row);
        const uint8_t* mask = dib + maskOffset + maskStride * static_cast<uint64_t>(row);
        uint8_t* out = &image->rgba[static_cast<size_t>((height - 1 - row) * width * 4)];
        for (int64_t x = 0; x < width; ++x, out += 4) {
            uint8_t blue = 0;
            uint8_t green = 0;
            uint8_t red = 0;
            uint8_t alpha = 255;
            if (bitCount <= 8) {
                uint64_t bitOffset = static_cast<uint64_t>(x) * bitCount;
                uint32_t index = colours[bitOffset / 8];
                index = (index >> (8 - bitCount - bitOffset % 8)) & ((1u << bitCount) - 1);
                if (index >= paletteCount) {
                    return false;
                }
                const uint8_t* entry = dib + paletteOffset + index * 4;
                blue = entry[0];
                green = entry[1];
                red = entry[2];
            } else {
                const uint8_t* pixel = colours + static_cast<uint64_t>(x) * (bitCount / 8);
                blue = pixel[0];
                green = pixel[1];
                red = pixel[2];
                if (bitCount == 32) {
                    alpha = pixel[3];
                }
            }
            if (hasMask && (mask[x / 8] >> (7 - x % 8)) & 1) {
                alpha = 0;
            }
            out[0] = red;
            out[1] = green;
            out[2] = blue;
            out[3] = alpha;
        }
    }
    return true;
}

}  // namespace

bool decodeIcon(const uint8_t* data, size_t size, int wantedSize, IconImage* image) {
    if (!data || !image || size < directorySize || read16(data) != 0 || read16(data + 2) != 1) {
        return false;
    }
    uint32_t count = read16(data + 4);
    if (count == 0 || !inside(size, directorySize, static_cast<uint64_t>(count) * entrySize)) {
        return false;
    }
    const uint8_t* chosen = data + directorySize;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + directorySize + i * entrySize;
        int entryWidth = entry[0] == 0 ? 256 : entry[0];
        if (entryWidth == wantedSize) {
            chosen = entry;
            break;
        }
    }
    uint32_t length = read32(chosen + 8);
    uint32_t offset = read32(chosen + 12);
    if (!inside(size, offset, length)) {
        return false;
    }
    return decodeDib(data + offset, length, image);
}

}  // namespace sdl_layer
