// Our own BMP (DIB) reader: a pure decoder over bytes and files, with no user
// interface (the loader that shows its failures is in dib_load.h).
#pragma once

#include <cstddef>
#include <cstdint>

// 24-bit RGB, red first, rows of exactly 3 * width bytes with no padding,
// bottom row of the picture first (top-down files are turned round).
struct DibImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;
};

enum class DibStatus {
    ok,
    openFailed,       // missing, unreadable, empty, or not a regular file
    unknownFormat,    // info header neither 12 nor 40 bytes long
    conversionError,  // damaged or unsupported pixel data
    outOfMemory,      // image too large, or memory refused
};

// Largest decoded image (3 * width * height bytes, 4096 x 4096 pixels) whose
// size the file does not vouch for: a run-length stream can claim any size in
// a few bytes, and an uncompressed claim whose pixels are not all in the file
// is no picture. Past it such claims are refused as too large to hold, before
// anything is allocated. An uncompressed picture whose pixels are all there
// is bounded by its file alone.
constexpr uint64_t dibMaxPixelBytes = uint64_t(3) * 4096 * 4096;

// Decodes a "BM" file or a bare DIB held in memory. On success *image is a
// new record for freeDibImage; on failure it is null.
DibStatus decodeDib(const unsigned char* bytes, size_t size, DibImage** image);

// Reads the headers, then only the pixel bytes they call for, and decodes
// them; no user interface. Only a regular file is opened.
DibStatus readDibFile(const char* path, DibImage** image);

// The user-facing text for a failure, e.g. "Failed to open DIB file <path>.\n",
// written into buffer (always terminated, cut short if it does not fit).
void formatDibMessage(DibStatus status, const char* path, char* buffer, size_t size);

void freeDibImage(DibImage* image);
