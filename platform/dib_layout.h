// What Windows' device-independent bitmap (DIB) lays out, read one way by
// both of its decoders: the pictures' (framework/resources/dib_image.cpp:
// both headers, run-length streams, bit fields) and the Linux layer's icons
// (platform/sdl/ico_decoder.cpp: the mask and the alpha of an icon image).
// Byte order, bounds no sum can wrap, the 40-byte header's fields, the
// colour table's length, rows padded to four bytes and palette indices
// packed from the high bits. Pure and header-only; Windows' own GDI reads
// the same layout, so this sits beside win32.h, where both the framework
// and the Linux layer may include it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dib {

inline uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a buffer of size bytes;
// written so that no sum can wrap.
inline bool fits(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

constexpr size_t infoHeaderSize = 40;

// Compression kinds of the 40-byte header.
constexpr uint32_t biRgb = 0;
constexpr uint32_t biRle8 = 1;
constexpr uint32_t biRle4 = 2;
constexpr uint32_t biBitfields = 3;

// The fields of the 40-byte info header (BITMAPINFOHEADER) that either
// decoder reads; the caller has made sure that its 40 bytes are there.
struct InfoHeader {
    uint32_t size;
    int64_t width;
    int64_t height;  // negative: top row first
    uint32_t planes;
    uint32_t bitCount;
    uint32_t compression;
    uint32_t coloursUsed;
};

inline InfoHeader readInfoHeader(const unsigned char* info) {
    InfoHeader header;
    header.size = le32(info);
    header.width = int32_t(le32(info + 4));
    header.height = int32_t(le32(info + 8));
    header.planes = le16(info + 12);
    header.bitCount = le16(info + 14);
    header.compression = le32(info + 16);
    header.coloursUsed = le32(info + 32);
    return header;
}

// Entries of a colour table as stored: as many as the header counts, or, if
// it counts none, the full table of an indexed depth (none past 8 bits).
inline uint64_t colourTableEntries(uint32_t coloursUsed, uint32_t bitCount) {
    if (coloursUsed != 0) return coloursUsed;
    return bitCount <= 8 ? uint64_t(1) << bitCount : 0;
}

// Bytes from one row's start to the next's: every row is padded to 4 bytes.
inline uint64_t rowStride(uint64_t width, uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// The colour-table index of pixel x in a row of 1, 4 or 8 bits a pixel:
// the leftmost pixel in a byte's high bits.
inline unsigned paletteIndex(const unsigned char* row, uint64_t x, uint32_t bitCount) {
    if (bitCount == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (bitCount == 4) return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    return row[x];
}

}  // namespace dib
