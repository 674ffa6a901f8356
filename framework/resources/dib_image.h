// Our own BMP (DIB) reader: a pure decoder over bytes and files (dib_image.cpp),
// and the loader that tells the user what went wrong in the platform's
// message box (dib_load.cpp).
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
    openFailed,       // missing, unreadable or empty file
    unknownFormat,    // info header neither 12 nor 40 bytes long
    conversionError,  // damaged or unsupported pixel data
    outOfMemory,      // image too large, or memory refused
};

// Largest decoded image we accept (3 * width * height bytes); larger claims
// are refused before anything is allocated.
constexpr uint64_t dibMaxPixelBytes = uint64_t(256) << 20;

// Decodes a "BM" file or a bare DIB held in memory. On success *image is a
// new record for freeDibImage; on failure it is null.
DibStatus decodeDib(const unsigned char* bytes, size_t size, DibImage** image);

// Reads the whole file and decodes it; no user interface.
DibStatus readDibFile(const char* path, DibImage** image);

// The user-facing text for a failure, e.g. "Failed to open DIB file <path>.\n",
// written into buffer (always terminated, cut short if it does not fit).
void formatDibMessage(DibStatus status, const char* path, char* buffer, size_t size);

// readDibFile, with a message box (caption "Error", OK only, owned by the
// window with the keyboard focus) for any failure; null on failure.
DibImage* loadDibImage(const char* path);

void freeDibImage(DibImage* image);
