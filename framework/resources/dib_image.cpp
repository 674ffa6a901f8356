#include "framework/resources/dib_image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/files/regular_file.h"
#include "platform/dib_layout.h"

namespace {

constexpr size_t fileHeaderSize = 14;

using dib::biBitfields;
using dib::biRgb;
using dib::biRle4;
using dib::biRle8;
using dib::fits;
using dib::le16;
using dib::le32;

struct Channel {
    uint32_t mask;
    int shift;
    int bits;
};

// GDI takes only masks whose bits are one contiguous run; an empty mask
// yields a channel that is always 0.
bool makeChannel(uint32_t mask, Channel& channel) {
    channel = {mask, 0, 0};
    if (mask == 0) return true;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++channel.shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++channel.bits;
    }
    return mask == 0;
}

// Widens a channel of any depth to 8 bits: deeper ones keep their top 8
// bits, shallower ones repeat their bits (5 bits: v << 3 | v >> 2), so that
// full scale stays full scale.
unsigned char widen(uint32_t value, int bits) {
    if (bits == 0) return 0;
    if (bits >= 8) return static_cast<unsigned char>(value >> (bits - 8));
    uint32_t result = 0;
    int filled = 0;
    while (filled < 8) {
        result = (result << bits) | value;
        filled += bits;
    }
    return static_cast<unsigned char>(result >> (filled - 8));
}

unsigned char channelValue(uint32_t pixel, const Channel& channel) {
    return widen((pixel & channel.mask) >> channel.shift, channel.bits);
}

struct Header {
    bool core;  // 12-byte header: 16-bit sizes, 3-byte palette entries
    int64_t width;
    int64_t rows;
    bool topDown;
    uint32_t bitCount;
    uint32_t compression;
};

// Palette indices past the table (or past a short table) give black, as
// the unset colours of a zero-filled table would.
typedef unsigned char Palette[256][3];

// Runs of the RLE stream that go past the right edge or below the last row
// are refused; pixels it skips or never reaches stay black.
DibStatus decodeRle(const unsigned char* data, size_t size, const Header& header,
                    const Palette& palette, unsigned char* pixels) {
    const int64_t width = header.width;
    const bool four = header.compression == biRle4;
    int64_t x = 0;
    int64_t y = 0;
    size_t pos = 0;
    auto put = [&](unsigned index) {
        unsigned char* out = pixels + (y * width + x) * 3;
        out[0] = palette[index][0];
        out[1] = palette[index][1];
        out[2] = palette[index][2];
        ++x;
    };
    while (y < header.rows) {
        if (!fits(size, pos, 2)) return DibStatus::conversionError;
        const unsigned count = data[pos];
        const unsigned value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            if (x + count > width) return DibStatus::conversionError;
            for (unsigned i = 0; i < count; ++i) {
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            }
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return DibStatus::ok;
        case 2: {  // delta: move right and up without writing
            if (!fits(size, pos, 2)) return DibStatus::conversionError;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > width || y >= header.rows) return DibStatus::conversionError;
            break;
        }
        default: {  // absolute run, padded to a 16-bit boundary
            const size_t length = four ? (value + 1) / 2 : value;
            if (!fits(size, pos, length)) return DibStatus::conversionError;
            if (x + value > width) return DibStatus::conversionError;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned char byte = data[pos + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
            }
            pos += length + (length & 1);
            break;
        }
        }
    }
    // The last row was closed by an end of line: the picture is complete.
    return DibStatus::ok;
}

void decodeRows(const unsigned char* data, const Header& header, const Palette& palette,
                const Channel (&channels)[3], unsigned char* pixels) {
    const int64_t width = header.width;
    const uint64_t stride = dib::rowStride(uint64_t(width), header.bitCount);
    for (int64_t r = 0; r < header.rows; ++r) {
        const unsigned char* in = data + r * stride;
        // Bottom row first in the result, whichever way the file stores them.
        const int64_t target = header.topDown ? header.rows - 1 - r : r;
        unsigned char* out = pixels + target * width * 3;
        for (int64_t x = 0; x < width; ++x, out += 3) {
            switch (header.bitCount) {
            case 1:
            case 4:
            case 8: {
                const unsigned index = dib::paletteIndex(in, uint64_t(x), header.bitCount);
                out[0] = palette[index][0];
                out[1] = palette[index][1];
                out[2] = palette[index][2];
                break;
            }
            case 24:
                out[0] = in[x * 3 + 2];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3];
                break;
            default: {
                const uint32_t pixel = header.bitCount == 16 ? le16(in + x * 2) : le32(in + x * 4);
                out[0] = channelValue(pixel, channels[0]);
                out[1] = channelValue(pixel, channels[1]);
                out[2] = channelValue(pixel, channels[2]);
                break;
            }
            }
        }
    }
}

bool formatAccepted(const Header& header) {
    const uint32_t bits = header.bitCount;
    if (header.core) {
        return bits == 1 || bits == 4 || bits == 8 || bits == 24;
    }
    switch (header.compression) {
    case biRgb:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case biRle8:
        return bits == 8;
    case biRle4:
        return bits == 4;
    case biBitfields:
        return bits == 16 || bits == 32;
    default:
        // JPEG, PNG and the alpha bit fields are not converted by GDI.
        return false;
    }
}

// What the headers and the colour table say, and where the pixels are.
struct Layout {
    Header header;
    Palette palette;
    Channel channels[3];
    bool rle;
    uint64_t pixelBytes;
    uint64_t dataOffset;
    uint64_t dataBytes;  // bytes from dataOffset that decoding may use
};

// Every command of an RLE stream writes or skips at least one pixel (a delta
// of one costs 4 bytes) or ends a row; past this only no-op deltas can follow.
uint64_t rleStreamBound(const Header& header) {
    return 4 * uint64_t(header.width) * uint64_t(header.rows) + 4 * uint64_t(header.rows) + 2;
}

// bytes holds the first headSize bytes of a file of fileSize bytes: all of
// it, or at least as far as any header and colour table can reach.
DibStatus readLayout(const unsigned char* bytes, size_t headSize, uint64_t fileSize, Layout& layout) {
    const size_t size = headSize;
    if (bytes == nullptr) return DibStatus::unknownFormat;
    const bool isFile = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    const size_t infoStart = isFile ? fileHeaderSize : 0;
    if (!fits(size, infoStart, 4)) return DibStatus::unknownFormat;
    const unsigned char* info = bytes + infoStart;
    const uint32_t infoSize = le32(info);
    if (infoSize != 12 && infoSize != 40) return DibStatus::unknownFormat;
    if (!fits(size, infoStart, infoSize)) return DibStatus::conversionError;

    Header& header = layout.header;
    header = Header{};
    header.core = infoSize == 12;
    uint32_t planes;
    uint32_t colorsUsed = 0;
    int64_t height;
    if (header.core) {
        header.width = le16(info + 4);
        height = le16(info + 6);
        planes = le16(info + 8);
        header.bitCount = le16(info + 10);
        header.compression = biRgb;
    } else {
        const dib::InfoHeader fields = dib::readInfoHeader(info);
        header.width = fields.width;
        height = fields.height;
        planes = fields.planes;
        header.bitCount = fields.bitCount;
        header.compression = fields.compression;
        colorsUsed = fields.coloursUsed;
    }
    if (planes != 1 || header.width <= 0 || height == 0) return DibStatus::conversionError;
    header.topDown = height < 0;
    header.rows = header.topDown ? -height : height;
    // Both factors are below 2^32, so the product cannot wrap.
    layout.pixelBytes = uint64_t(header.width) * uint64_t(header.rows) * 3;
    const bool runLength = header.compression == biRle8 || header.compression == biRle4;
    const bool tooLargeToHold = layout.pixelBytes > dibMaxPixelBytes;
    if (runLength && tooLargeToHold) return DibStatus::outOfMemory;
    if (!formatAccepted(header)) return DibStatus::conversionError;
    layout.rle = runLength;
    if (layout.rle && header.topDown) return DibStatus::conversionError;

    Channel* channels = layout.channels;
    size_t tableStart = infoStart + infoSize;
    if (header.compression == biBitfields) {
        if (!fits(size, tableStart, 12)) return DibStatus::conversionError;
        for (int c = 0; c < 3; ++c) {
            if (!makeChannel(le32(bytes + tableStart + 4 * c), channels[c])) {
                return DibStatus::conversionError;
            }
        }
        tableStart += 12;
    } else if (header.bitCount == 16) {
        makeChannel(0x7C00, channels[0]);
        makeChannel(0x03E0, channels[1]);
        makeChannel(0x001F, channels[2]);
    } else {
        makeChannel(0xFF0000, channels[0]);
        makeChannel(0x00FF00, channels[1]);
        makeChannel(0x0000FF, channels[2]);
    }

    const uint64_t entrySize = header.core ? 3 : 4;
    const uint64_t fullTable = header.bitCount <= 8 ? uint64_t(1) << header.bitCount : 0;
    // The table as stored: what a bare DIB's pixels follow.
    const uint64_t tableEntries = dib::colourTableEntries(colorsUsed, header.bitCount);
    uint64_t dataOffset;
    if (isFile) {
        dataOffset = le32(bytes + 10);
    } else {
        dataOffset = tableStart + tableEntries * entrySize;
    }
    if (dataOffset < tableStart || dataOffset > fileSize) return DibStatus::conversionError;

    uint64_t paletteEntries = tableEntries < fullTable ? tableEntries : fullTable;
    if (header.core && isFile) {
        // The old header has no count: the table ends where the pixels begin.
        const uint64_t room = (dataOffset - tableStart) / entrySize;
        if (room < paletteEntries) paletteEntries = room;
    }
    if (!fits(size, tableStart, paletteEntries * entrySize)) return DibStatus::conversionError;
    std::memset(layout.palette, 0, sizeof layout.palette);
    for (uint64_t i = 0; i < paletteEntries; ++i) {
        const unsigned char* entry = bytes + tableStart + i * entrySize;
        layout.palette[i][0] = entry[2];
        layout.palette[i][1] = entry[1];
        layout.palette[i][2] = entry[0];
    }

    layout.dataOffset = dataOffset;
    const uint64_t available = fileSize - dataOffset;
    if (layout.rle) {
        const uint64_t bound = rleStreamBound(header);
        layout.dataBytes = available < bound ? available : bound;
    } else {
        // The last row needs no padding after its final pixel.
        const uint64_t rowBits = uint64_t(header.width) * header.bitCount;
        const uint64_t stride = dib::rowStride(uint64_t(header.width), header.bitCount);
        const uint64_t needed = stride * uint64_t(header.rows - 1) + (rowBits + 7) / 8;
        if (needed > available) return tooLargeToHold ? DibStatus::outOfMemory : DibStatus::conversionError;
        layout.dataBytes = needed;
    }
    return DibStatus::ok;
}

// data holds the layout's dataBytes (fewer if the file ends first).
DibStatus decodePixels(const Layout& layout, const unsigned char* data, size_t dataSize,
                       DibImage** image) {
    DibImage* result = static_cast<DibImage*>(std::malloc(sizeof(DibImage)));
    // Zero-filled: the black that RLE leaves where it writes nothing.
    unsigned char* pixels = static_cast<unsigned char*>(std::calloc(size_t(layout.pixelBytes), 1));
    if (result == nullptr || pixels == nullptr) {
        std::free(result);
        std::free(pixels);
        return DibStatus::outOfMemory;
    }
    if (layout.rle) {
        const DibStatus status = decodeRle(data, dataSize, layout.header, layout.palette, pixels);
        if (status != DibStatus::ok) {
            std::free(result);
            std::free(pixels);
            return status;
        }
    } else {
        decodeRows(data, layout.header, layout.palette, layout.channels, pixels);
    }
    result->width = int32_t(layout.header.width);
    result->height = int32_t(layout.header.rows);
    result->pixels = pixels;
    *image = result;
    return DibStatus::ok;
}

// Any header and colour table lie within this many bytes of the start:
// file header, info header, masks and 256 four-byte entries.
constexpr size_t headLimit = fileHeaderSize + 40 + 12 + 256 * 4;

// Windows' C library seeks with a 32-bit long, and a pixel offset may lie
// past 2 GB.
bool seekFromStart(std::FILE* file, uint64_t offset) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    while (offset > 0) {
        const uint64_t step = offset < (uint64_t(1) << 30) ? offset : uint64_t(1) << 30;
        if (std::fseek(file, long(step), SEEK_CUR) != 0) return false;
        offset -= step;
    }
    return true;
}

// Reads the headers, then only the pixel bytes they call for.
DibStatus readDibStream(std::FILE* file, uint64_t fileSize, DibImage** image) {
    unsigned char head[headLimit];
    const size_t wanted = fileSize < headLimit ? size_t(fileSize) : headLimit;
    const size_t got = std::fread(head, 1, wanted, file);
    if (std::ferror(file)) return DibStatus::openFailed;
    // A file that shrank since it was measured ends where its bytes did.
    if (got < wanted) fileSize = got;
    // An empty file gets the message of one that cannot be opened, as from
    // the OpenGL auxiliary library's loader, which maps its file and cannot
    // map an empty one.
    if (fileSize == 0) return DibStatus::openFailed;
    Layout layout;
    const DibStatus status = readLayout(head, got, fileSize, layout);
    if (status != DibStatus::ok) return status;

    unsigned char* data = static_cast<unsigned char*>(std::malloc(size_t(layout.dataBytes) + 1));
    if (data == nullptr) return DibStatus::outOfMemory;
    size_t dataSize = 0;
    if (seekFromStart(file, layout.dataOffset)) {
        dataSize = std::fread(data, 1, size_t(layout.dataBytes), file);
    }
    DibStatus result;
    if (std::ferror(file)) {
        result = DibStatus::openFailed;
    } else if (!layout.rle && dataSize < layout.dataBytes) {
        result = DibStatus::conversionError;
    } else {
        result = decodePixels(layout, data, dataSize, image);
    }
    std::free(data);
    return result;
}

}  // namespace

DibStatus decodeDib(const unsigned char* bytes, size_t size, DibImage** image) {
    *image = nullptr;
    Layout layout;
    const DibStatus status = readLayout(bytes, size, size, layout);
    if (status != DibStatus::ok) return status;
    return decodePixels(layout, bytes + layout.dataOffset, size_t(layout.dataBytes), image);
}

DibStatus readDibFile(const char* path, DibImage** image) {
    *image = nullptr;
    // A folder, device or FIFO is no picture, and is refused as soon as it
    // is opened, before anything is read from it.
    OpenedFile opened = openRegularFile(path, "rb");
    if (!opened.file) return DibStatus::openFailed;
    return readDibStream(opened.file.get(), opened.size, image);
}

void formatDibMessage(DibStatus status, const char* path, char* buffer, size_t size) {
    if (size == 0) return;
    switch (status) {
    case DibStatus::ok:
        buffer[0] = '\0';
        break;
    case DibStatus::openFailed:
        std::snprintf(buffer, size, "Failed to open DIB file %s.\n", path);
        break;
    case DibStatus::unknownFormat:
        std::snprintf(buffer, size, "Unknown DIB file format.");
        break;
    case DibStatus::conversionError:
        std::snprintf(buffer, size, "Image file conversion error.");
        break;
    case DibStatus::outOfMemory:
        std::snprintf(buffer, size, "Out of memory.");
        break;
    }
}

void freeDibImage(DibImage* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
    std::free(image);
}
