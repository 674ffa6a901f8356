/*
 * Turns the bytes of an .ico file into RGBA pixels. decodeIcon checks the directory, picks an
 * entry and hands that entry's byte range to decodeIconImage, which measures its offsets from the
 * start of the range. There the header is checked first, then palette, colour rows and mask are
 * placed one after another and tested against the range, and only then are pixels read. Nothing is
 * kept between calls. The caller's image may already be resized and partly filled when a bad
 * palette index makes the decoding fail.
 */
#include "platform/sdl/ico_decoder.h"

#include "platform/dib_layout.h"

namespace sdl_layer {

namespace {

const size_t directorySize = 6;
const size_t entrySize = 16;
// Far beyond any icon; keeps a damaged header from sizing a huge buffer.
const int64_t maxDimension = 1024;

// One icon image: a DIB whose colour rows are followed by a 1-bit mask.
bool decodeIconImage(const uint8_t* bitmap, size_t size, IconImage* image) {
    // The length is tested first because the header's size field is itself read from these bytes.
    // Longer headers are accepted.
    if (size < dib::infoHeaderSize || dib::le32(bitmap) < dib::infoHeaderSize) {
        return false;
    }
    const dib::InfoHeader header = dib::readInfoHeader(bitmap);
    uint32_t headerSize = header.size;
    int64_t width = header.width;
    int64_t doubledHeight = header.height;
    uint32_t bitCount = header.bitCount;
    uint32_t compression = header.compression;
    uint32_t coloursUsed = header.coloursUsed;
    // The stored height counts the colour image and the mask.
    if (width <= 0 || width > maxDimension || doubledHeight <= 0 || doubledHeight % 2 != 0 ||
        doubledHeight / 2 > maxDimension || compression != dib::biRgb) {
        return false;
    }
    int64_t height = doubledHeight / 2;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        return false;
    }

    uint64_t paletteCount = 0;
    if (bitCount <= 8) {
        uint64_t fullPalette = 1u << bitCount;
        paletteCount = dib::colourTableEntries(coloursUsed, bitCount);
        if (paletteCount > fullPalette) {
            return false;
        }
    }
    // Worked out in 64 bits, as the header size can be any 32-bit number. For a 32 by 32 image at
    // 4 bits with a 40-byte header and 16 palette entries, the colours start at 104, take 16 bytes
    // a row, and the mask starts at 616.
    uint64_t paletteOffset = headerSize;
    uint64_t colourOffset = paletteOffset + paletteCount * 4;
    uint64_t colourStride = dib::rowStride(static_cast<uint64_t>(width), bitCount);
    uint64_t maskOffset = colourOffset + colourStride * static_cast<uint64_t>(height);
    uint64_t maskStride = dib::rowStride(static_cast<uint64_t>(width), 1);
    if (!dib::fits(size, paletteOffset, paletteCount * 4) ||
        !dib::fits(size, colourOffset, colourStride * static_cast<uint64_t>(height))) {
        return false;
    }
    // 32-bit images carry their own alpha and may leave the mask out.
    bool hasMask = dib::fits(size, maskOffset, maskStride * static_cast<uint64_t>(height));
    if (!hasMask && bitCount != 32) {
        return false;
    }

    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->rgba.assign(static_cast<size_t>(width * height * 4), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Rows are stored bottom row first.
        const uint8_t* colours = bitmap + colourOffset + colourStride * static_cast<uint64_t>(row);
        const uint8_t* mask = bitmap + maskOffset + maskStride * static_cast<uint64_t>(row);
        // File row 0 goes to the last output row: with a height of 32 it starts at 31 * width * 4.
        uint8_t* out = &image->rgba[static_cast<size_t>((height - 1 - row) * width * 4)];
        for (int64_t x = 0; x < width; ++x, out += 4) {
            uint8_t blue = 0;
            uint8_t green = 0;
            uint8_t red = 0;
            uint8_t alpha = 255;
            if (bitCount <= 8) {
                const uint32_t index =
                    dib::paletteIndex(colours, static_cast<uint64_t>(x), bitCount);
                // The palette may be shorter than the bit depth can address, so an index past its
                // end would read colour rows as palette entries.
                if (index >= paletteCount) {
                    return false;
                }
                const uint8_t* entry = bitmap + paletteOffset + index * 4;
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
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit makes
            // the pixel transparent, even over a 32-bit pixel's own alpha.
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
    if (!data || !image || size < directorySize || dib::le16(data) != 0 ||
        dib::le16(data + 2) != 1) {
        return false;
    }
    uint32_t count = dib::le16(data + 4);
    if (count == 0 || !dib::fits(size, directorySize, static_cast<uint64_t>(count) * entrySize)) {
        return false;
    }
    const uint8_t* chosen = data + directorySize;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + directorySize + i * entrySize;
        // One byte cannot hold 256, so the format stores that width as 0.
        int entryWidth = entry[0] == 0 ? 256 : entry[0];
        // Only the width is compared, and the first match wins whatever its bit depth.
        if (entryWidth == wantedSize) {
            chosen = entry;
            break;
        }
    }
    uint32_t length = dib::le32(chosen + 8);
    uint32_t offset = dib::le32(chosen + 12);
    if (!dib::fits(size, offset, length)) {
        return false;
    }
    // The size of the result comes from the DIB header, not from the directory entry, so it can
    // differ from wantedSize.
    return decodeIconImage(data + offset, length, image);
}

}  // namespace sdl_layer
