/*
 * Runs the decoder over BMP bytes built in memory and checks its status and, for accepted input,
 * the size and pixels it returns. Most tests fill a BmpFixture and pass it to decode, which builds
 * the bytes, calls decodeDib, copies the picture into a Decoded and frees the original, so the
 * checks work on plain vectors. Expected pixels are packed red, green, blue triples, bottom row
 * first, without row padding. Many tests are tables of cases walked in one loop. The last test
 * leaves decoding aside and checks the message texts.
 */
#include "framework/resources/dib_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit/dib_fixture.h"

namespace {

// A copy of the decoder's answer that stays valid after the image is freed. For refused input the
// size stays 0 and rgb stays empty.
struct Decoded {
    DibStatus status;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> rgb;
};

// The single place where these tests take over and release a decoded image. It also checks for
// every input that the pointer agrees with the status.
Decoded decode(const std::vector<unsigned char>& bytes) {
    // The pointer starts as a non-null junk value, its own address. Had it started as null, a
    // decoder that forgot to clear it on failure would pass the check below.
    DibImage* image = reinterpret_cast<DibImage*>(&image);  // must be overwritten
    Decoded result;
    result.status = decodeDib(bytes.data(), bytes.size(), &image);
    if (result.status == DibStatus::ok) {
        // EXPECT is used because gtest's ASSERT macros can stand only in functions that return
        // void.
        EXPECT_NE(image, nullptr);
        result.width = image->width;
        result.height = image->height;
        // The cast comes first so that the product is computed as size_t and not in 32 bits.
        result.rgb.assign(image->pixels, image->pixels + size_t(image->width) * image->height * 3);
        freeDibImage(image);
    } else {
        EXPECT_EQ(image, nullptr);
    }
    return result;
}

// Lets a test pass its fixture directly; tests that cut or patch the finished bytes call buildBmp
// themselves and use the other overload.
Decoded decode(const BmpFixture& fixture) {
    return decode(buildBmp(fixture));
}

// There is no default label, so a compiler can warn when a status is added without a name. The "?"
// after the switch covers values outside the enum.
const char* statusName(DibStatus status) {
    switch (status) {
    case DibStatus::ok: return "ok";
    case DibStatus::openFailed: return "openFailed";
    case DibStatus::unknownFormat: return "unknownFormat";
    case DibStatus::conversionError: return "conversionError";
    case DibStatus::outOfMemory: return "outOfMemory";
    }
    return "?";
}

}  // namespace

// gtest prints the status by name in failures.
void PrintTo(DibStatus status, std::ostream* os) {
    *os << statusName(status);
}

TEST(DibDecode, BlueGreenRedBytesArriveRedFirst) {
    BmpFixture f;
    // One 24-bit pixel takes 3 bytes, and the fourth pads the row to a multiple of 4.
    f.pixels = {0x10, 0x20, 0x30, 0};
    Decoded d = decode(f);
    ASSERT_EQ(d.status, DibStatus::ok);
    EXPECT_EQ(d.rgb, (std::vector<unsigned char>{0x30, 0x20, 0x10}));
}

TEST(DibDecode, TwoHundredByHundredIsAcceptedWithItsSize) {
    BmpFixture f;
    f.width = 200;
    f.height = 100;
    f.pixels.assign(600 * 100, 0);
    // Stepping by 7 gives neighbouring bytes different values and repeats only after 256 bytes.
    // Row 1 starts at byte 600 with 4200 mod 256 = 104 where row 0 starts with 0, so a shifted or
    // swapped row would show.
    for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<unsigned char>(i * 7);
    Decoded d = decode(f);
    ASSERT_EQ(d.status, DibStatus::ok);
    EXPECT_EQ(d.width, 200);
    EXPECT_EQ(d.height, 100);
    // 600 bytes a row, already aligned: the picture is the file's bytes with
    // each pixel's blue and red exchanged.
    for (size_t i = 0; i < f.pixels.size(); i += 3) {
        ASSERT_EQ(d.rgb[i], f.pixels[i + 2]) << i;
        ASSERT_EQ(d.rgb[i + 1], f.pixels[i + 1]) << i;
        ASSERT_EQ(d.rgb[i + 2], f.pixels[i]) << i;
    }
}

// Two rows, bottom row stored first in an ordinary file and last in a
// top-down one; the result always starts with the bottom row.
TEST(DibDecode, BottomRowComesFirstForEitherStorageOrder) {
    const std::vector<unsigned char> bottom = {1, 2, 3, 0};
    const std::vector<unsigned char> top = {4, 5, 6, 0};
    BmpFixture f;
    f.height = 2;
    // Stored bottom row first, so the result keeps the file's order and only the bytes within each
    // pixel change places.
    f.pixels = bottom;
    f.pixels.insert(f.pixels.end(), top.begin(), top.end());
    Decoded upright = decode(f);
    ASSERT_EQ(upright.status, DibStatus::ok);
    EXPECT_EQ(upright.rgb, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4}));

    // A negative height marks top-down storage. The same picture is now stored the other way round
    // and must decode to identical bytes.
    f.height = -2;
    f.pixels = top;
    f.pixels.insert(f.pixels.end(), bottom.begin(), bottom.end());
    Decoded topDown = decode(f);
    ASSERT_EQ(topDown.status, DibStatus::ok);
    // The sign describes only the storage, so the reported height is positive.
    EXPECT_EQ(topDown.height, 2);
    EXPECT_EQ(topDown.rgb, upright.rgb);
}

// Every padding case of every uncompressed depth: pixel x of row y has the
// value x + 16 y (its palette index, or its grey level).
TEST(DibDecode, RowsOfEveryWidthDropTheirPadding) {
    for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        // Nine widths are enough to reach every padding length. At 24 bits, widths 1 to 4 leave 1,
        // 2, 3 and 0 padding bytes; at 1 bit, width 9 is the first to need a second byte.
        for (int32_t width = 1; width <= 9; ++width) {
            BmpFixture f;
            f.width = width;
            f.height = 3;
            f.bitCount = bits;
            // Rounds the row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31)
            // / 32 = 3 units, so 12 bytes of which 9 hold pixels.
            const int stride = (width * bits + 31) / 32 * 4;
            f.pixels.assign(size_t(stride) * 3, 0);
            if (bits <= 8) {
                // Entry i is the grey level i, so a decoded byte shows directly which index was
                // read.
                for (int i = 0; i < (1 << bits); ++i) f.palette.push_back(0x010101u * uint32_t(i));
            }
            // The largest value is 8 + 32 = 40, which fits a byte. Small depths keep only the low
            // bits: pixel 3 of row 1 is 19, which becomes 3 at 4 bits and 1 at 1 bit.
            auto expected = [&](int x, int y) {
                const int v = x + 16 * y;
                return bits <= 8 ? v & ((1 << bits) - 1) : v;
            };
            for (int y = 0; y < 3; ++y) {
                unsigned char* row = f.pixels.data() + y * stride;
                for (int x = 0; x < width; ++x) {
                    const unsigned v = unsigned(expected(x, y));
                    switch (bits) {
                    // The leftmost pixel is the highest bit: x = 0 sets bit 7 of byte 0 and x = 8
                    // sets bit 7 of byte 1. The OR relies on the buffer having been zeroed.
                    case 1: row[x / 8] |= (v & 1) << (7 - x % 8); break;
                    // The left pixel of each pair takes the high nibble: values 2 and 3 at x = 2
                    // and 3 give 0x23 in byte 1.
                    case 4: row[x / 2] |= (x % 2) ? v : v << 4; break;
                    case 8: row[x] = v; break;
                    // 5-5-5 grey whose value is v in 5 bits: 8 bits come back
                    // as v << 3 | v >> 2.
                    case 16: {
                        // Only 5 bits fit, so the value 40 is stored as 8. The check below applies
                        // the same mask.
                        const unsigned g = v & 31;
                        const unsigned word = g << 10 | g << 5 | g;
                        row[2 * x] = word & 255;
                        row[2 * x + 1] = word >> 8;
                        break;
                    }
                    case 24: row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v; break;
                    // 0xEE in the fourth byte would show if the decoder took it for a colour or
                    // blended with it.
                    case 32: row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v; row[4 * x + 3] = 0xEE; break;
                    }
                }
                // Padding bytes that would show if they were read as pixels.
                for (int i = (width * bits + 7) / 8; i < stride; ++i) row[i] = 0xAB;
            }
            if (bits == 1 || bits == 4) {
                // Unused low bits of the last byte belong to no pixel.
                for (int y = 0; y < 3; ++y) {
                    const int used = width * bits;
                    // Sets the bits after the last pixel. With 3 pixels of 1 bit, 3 bits are used
                    // and the lower five are set with 0x1F; with 1 pixel of 4 bits, the low nibble
                    // becomes 0x0F.
                    if (used % 8) f.pixels[y * stride + used / 8] |= (1 << (8 - used % 8)) - 1;
                }
            }
            Decoded d = decode(f);
            ASSERT_EQ(d.status, DibStatus::ok) << bits << " bits, width " << width;
            // The output must have no padding, and the indexing below depends on this size.
            ASSERT_EQ(d.rgb.size(), size_t(width) * 3 * 3);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    unsigned v = unsigned(expected(x, y));
                    // 40 was stored as 8, which comes back as 64 | 2 = 66.
                    if (bits == 16) v = ((v & 31) << 3) | ((v & 31) >> 2);
                    const unsigned char* p = &d.rgb[(size_t(y) * width + x) * 3];
                    ASSERT_TRUE(p[0] == v && p[1] == v && p[2] == v)
                        << bits << " bits, width " << width << ", pixel " << x << "," << y
                        << ": got " << int(p[0]) << " want " << v;
                }
            }
        }
    }
}

TEST(DibDecode, LastRowNeedsNoPaddingButEveryPixelByte) {
    BmpFixture f;
    f.width = 2;
    f.height = 2;
    // A row of 2 pixels is 6 bytes and 2 of padding, so the file needs 8 + 6 = 14 bytes and not
    // 16.
    f.pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12};  // second row unpadded
    Decoded d = decode(f);
    ASSERT_EQ(d.status, DibStatus::ok);
    EXPECT_EQ(d.rgb, (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    // At 13 bytes the last pixel lacks its red byte, and the whole picture is refused rather than
    // returned in part.
    f.pixels.pop_back();
    EXPECT_EQ(decode(f).status, DibStatus::conversionError);
}

// Without a file header nothing names the pixel offset, so it must follow from the header and
// table sizes. The four cases put the pixels at byte 40 + 1024, 40 + 12, 40 + 8 and 12 + 48, since
// entries take 4 bytes after a 40-byte header and 3 after a 12-byte one.
TEST(DibDecode, BareDibsFindTheirPixelsAfterTheTable) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t colorsUsed;
        size_t tableEntries;
    };
    const Case cases[] = {
        {"40-byte, full table", 40, 8, 0, 256},
        {"40-byte, counted table", 40, 8, 3, 3},
        {"40-byte, 24 bits with an unused table", 40, 24, 2, 2},
        {"12-byte, always the full table", 12, 4, 0, 16},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.bare = true;
        f.headerSize = c.headerSize;
        f.bitCount = c.bits;
        f.colorsUsed = c.colorsUsed;
        f.palette.assign(c.tableEntries, 0);
        if (c.bits <= 8) {
            // Every other entry is black, so a start that lands in the table or reads a wrong
            // index does not give this colour. The pixel is index 1, held in the high nibble at 4
            // bits.
            f.palette[1] = 0x405060;
            f.pixels = {static_cast<unsigned char>(c.bits == 8 ? 1 : 0x10), 0, 0, 0};
        } else {
            // The same colour written directly as blue, green, red, so all cases share one
            // expected result.
            f.pixels = {0x60, 0x50, 0x40, 0};
        }
        Decoded d = decode(f);
        ASSERT_EQ(d.status, DibStatus::ok) << c.name;
        EXPECT_EQ(d.rgb, (std::vector<unsigned char>{0x40, 0x50, 0x60})) << c.name;
    }
}

// Each case decodes a single pixel, so the result is one table lookup. The 12-byte header has no
// colour count; its short tables are bounded by the pixel offset instead: 30 bytes between header
// and pixels are 10 entries, so index 9 has a colour and index 10 is black.
TEST(DibDecode, PaletteRules) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t bits;
        uint32_t colorsUsed;
        size_t stored;  // entries actually in the file
        unsigned index;
        uint32_t expected;  // 0xRRGGBB
    };
    // Entry i of a stored table is 0x010203 * (i + 1), so none is black.
    auto entry = [](unsigned i) { return (0x010203u * (i + 1)) & 0xFFFFFF; };
    const Case cases[] = {
        {"count 0 means the full table", 40, 8, 0, 256, 255, entry(255)},
        {"index inside a short table", 40, 8, 2, 2, 1, entry(1)},
        {"index past a short table is black", 40, 8, 2, 2, 2, 0},
        {"only the first 2^bits of an oversized table count", 40, 4, 20, 20, 15, entry(15)},
        {"1-entry table, index 1 is black", 40, 1, 1, 1, 1, 0},
        {"12-byte header, 3-byte entries", 12, 8, 0, 256, 200, entry(200)},
        {"12-byte header, table ends at the pixels", 12, 8, 0, 10, 9, entry(9)},
        {"12-byte header, index past a short table is black", 12, 8, 0, 10, 10, 0},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.headerSize = c.headerSize;
        f.bitCount = c.bits;
        f.colorsUsed = c.colorsUsed;
        for (unsigned i = 0; i < c.stored; ++i) f.palette.push_back(entry(i));
        // The first pixel occupies the top bits of the byte, so index 15 at 4 bits is stored as
        // 0xF0 and index 1 at 1 bit as 0x80.
        const unsigned shift = 8 - c.bits;
        f.pixels = {static_cast<unsigned char>(c.index << shift), 0, 0, 0};
        Decoded d = decode(f);
        ASSERT_EQ(d.status, DibStatus::ok) << c.name;
        const std::vector<unsigned char> want = {static_cast<unsigned char>(c.expected >> 16),
                                                 static_cast<unsigned char>(c.expected >> 8),
                                                 static_cast<unsigned char>(c.expected)};
        EXPECT_EQ(d.rgb, want) << c.name;
    }
}

TEST(DibDecode, SixteenAndThirtyTwoBitChannels) {
    struct Case {
        const char* name;
        uint16_t bits;
        bool bitfields;
        // In the order red, green, blue. They are stored only when bitfields is set.
        uint32_t masks[3];
        uint32_t pixel;
        unsigned char rgb[3];
    };
    // Narrow channels repeat their bits until 8 are filled: in the 2-3-1 case red 10 becomes
    // 10101010 = 0xAA, green 101 becomes 10110110 = 0xB6 and blue 1 becomes 0xFF. Wide channels
    // are cut: 0x400 of 11 bits shifted down by 3 is 0x80, and 0x1FF of 10 bits shifted down by 2
    // is 0x7F.
    const Case cases[] = {
        {"5-5-5 white", 16, false, {}, 0x7FFF, {255, 255, 255}},
        {"5-5-5 top bit ignored", 16, false, {}, 0x8000, {0, 0, 0}},
        {"5-5-5 widened by bit replication", 16, false, {}, (16u << 10) | (1u << 5) | 30u, {0x84, 0x08, 0xF7}},
        {"5-6-5 masks", 16, true, {0xF800, 0x07E0, 0x001F}, (31u << 11) | (32u << 5) | 1u, {255, 0x82, 0x08}},
        {"2-3-1 masks", 16, true, {0x0030, 0x000E, 0x0001}, 0x0020 | 0x000A | 0x0001, {0xAA, 0xB6, 0xFF}},
        {"empty mask gives 0", 16, true, {0, 0x07E0, 0x001F}, 0xFFFF, {0, 255, 255}},
        {"32 bits plain, fourth byte ignored", 32, false, {}, 0xAB102030, {0x10, 0x20, 0x30}},
        {"32-bit masks swapped round", 32, true, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00102030, {0x30, 0x20, 0x10}},
        {"11-11-10 masks keep their top bits", 32, true, {0xFFE00000, 0x001FFC00, 0x000003FF},
         (0x7FFu << 21) | (0x400u << 10) | 0x1FF, {255, 0x80, 0x7F}},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.bitCount = c.bits;
        if (c.bitfields) {
            // Compression 3 means bit fields. Both settings are needed: this one announces the
            // masks and withMasks writes them after the header.
            f.compression = 3;
            f.withMasks = true;
            for (int i = 0; i < 3; ++i) f.masks[i] = c.masks[i];
        }
        // All four bytes are written at either depth. For a 16-bit pixel the upper two serve as
        // row padding.
        f.pixels = {static_cast<unsigned char>(c.pixel), static_cast<unsigned char>(c.pixel >> 8),
                    static_cast<unsigned char>(c.pixel >> 16), static_cast<unsigned char>(c.pixel >> 24)};
        Decoded d = decode(f);
        ASSERT_EQ(d.status, DibStatus::ok) << c.name;
        EXPECT_EQ(d.rgb, (std::vector<unsigned char>{c.rgb[0], c.rgb[1], c.rgb[2]})) << c.name;
    }
}

// RLE streams over a 4 x 3 picture with palette i -> grey 0x11 * i; pixels
// are listed bottom row first as palette indices, "-" for none written.
TEST(DibDecode, RunLengthStreams) {
    struct Case {
        const char* name;
        uint32_t compression;
        std::vector<unsigned char> stream;
        DibStatus status;
        // Null for refused streams, where only the status is checked.
        const char* picture;  // 12 characters: index digit, or '.' for black
    };
    // A pair with a non-zero count is a run; after a 0 comes an escape: 0 ends the row, 1 ends the
    // picture, 2 moves by the next two bytes, and 3 or more is a count of literal pixels padded to
    // an even number of bytes. In the delta case, 1 9 writes x = 0, then 2 1 moves from x = 1 to x
    // = 3 one row up, which is character 7 of the picture.
    const Case cases[] = {
        {"RLE8 runs and end of bitmap", 1, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 4, 4, 0, 1},
         DibStatus::ok, "111122334444"},
        {"RLE8 absolute run with its pad byte", 1, {0, 3, 5, 6, 7, 0, 1, 8, 0, 1},
         DibStatus::ok, "5678........"},
        {"RLE8 delta skips pixels, left black", 1, {1, 9, 0, 2, 2, 1, 1, 9, 0, 1},
         DibStatus::ok, "9......9...."},
        {"RLE8 end of bitmap early leaves black", 1, {2, 3, 0, 1}, DibStatus::ok, "33.........."},
        {"RLE8 closing the last row ends the picture", 1,
         {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 99, 99}, DibStatus::ok, "111122223333"},
        {"RLE4 run alternates nibbles", 2, {4, 0x12, 0, 1}, DibStatus::ok, "1212........"},
        {"RLE4 odd absolute run", 2, {3, 0x55, 0, 0, 0, 3, 0x67, 0x80, 0, 1},
         DibStatus::ok, "555.678....."},
        {"run past the right edge", 1, {5, 1, 0, 1}, DibStatus::conversionError, nullptr},
        {"absolute run past the right edge", 1, {2, 1, 0, 3, 1, 1, 1, 0}, DibStatus::conversionError, nullptr},
        {"delta past the right edge", 1, {0, 2, 5, 0, 0, 1}, DibStatus::conversionError, nullptr},
        {"delta below the last row", 1, {0, 2, 0, 3, 0, 1}, DibStatus::conversionError, nullptr},
        {"stream ends inside the picture", 1, {4, 1, 0, 0}, DibStatus::conversionError, nullptr},
        {"stream ends inside a delta", 1, {0, 2, 1}, DibStatus::conversionError, nullptr},
        {"absolute run cut short", 1, {0, 4, 1, 2}, DibStatus::conversionError, nullptr},
        {"empty stream", 1, {}, DibStatus::conversionError, nullptr},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.width = 4;
        f.height = 3;
        // Each run-length kind goes with one depth: 8 bits for compression 1 and 4 bits for
        // compression 2. Other pairs are refused, as DamagedHeadersAreConversionErrors shows.
        f.bitCount = c.compression == 1 ? 8 : 4;
        f.compression = c.compression;
        f.colorsUsed = 16;
        for (unsigned i = 0; i < 16; ++i) f.palette.push_back(0x111111u * i);
        f.pixels = c.stream;
        Decoded d = decode(f);
        ASSERT_EQ(d.status, c.status) << c.name;
        if (c.picture == nullptr) continue;
        std::vector<unsigned char> want;
        for (const char* p = c.picture; *p; ++p) {
            // A digit d becomes grey 0x11 * d, so '9' is 0x99. Index 0 is black as well, so the
            // pictures use '.' for pixels that were not written.
            const unsigned char v = *p == '.' ? 0 : static_cast<unsigned char>(0x11 * (*p - '0'));
            want.insert(want.end(), {v, v, v});
        }
        EXPECT_EQ(d.rgb, want) << c.name;
    }
}

TEST(DibDecode, HeaderSizesOtherThanTwelveAndFortyAreUnknown) {
    // Includes the neighbours of 12 and 40, the sizes of later header kinds, and both ends of the
    // 32-bit range.
    for (uint32_t size : {0u, 11u, 13u, 16u, 39u, 41u, 52u, 56u, 64u, 66u, 108u, 124u, 0xFFFFFFFFu}) {
        for (bool bare : {false, true}) {
            BmpFixture f;
            // Real room for the later headers; for the rest only the size word differs.
            f.headerSize = size >= 40 && size <= 124 ? size : 40;
            f.bare = bare;
            f.pixels = {1, 2, 3, 0};
            std::vector<unsigned char> bytes = buildBmp(f);
            const size_t at = bare ? 0 : 14;
            // The size word is overwritten after building because the fixture pads its header up
            // to headerSize; asking it for 0xFFFFFFFF would fill about 4 GiB. The word sits at
            // byte 0 in a bare DIB and after the 14-byte file header otherwise.
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(size >> (8 * i));
            EXPECT_EQ(decode(bytes).status, DibStatus::unknownFormat) << size << (bare ? " bare" : "");
        }
    }
}

TEST(DibDecode, TooShortToNameAHeaderIsUnknown) {
    // The two longer inputs stop one byte before the end of the 4-byte size word, once behind a
    // file header and once bare.
    const std::vector<std::vector<unsigned char>> inputs = {
        {}, {'B'}, {'B', 'M'}, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0}, {40, 0, 0}};
    for (const auto& bytes : inputs) {
        EXPECT_EQ(decode(bytes).status, DibStatus::unknownFormat) << bytes.size() << " bytes";
    }
    DibImage* image = nullptr;
    // A null pointer with length 0 must be refused without being read.
    EXPECT_EQ(decodeDib(nullptr, 0, &image), DibStatus::unknownFormat);
}

// Damaged or unsupported files, each one field away from a good 2 x 2 file.
TEST(DibDecode, DamagedHeadersAreConversionErrors) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(BmpFixture&);
    };
    // Each function changes the good file just before it is built. The two rows with 30000 lines
    // claim only 60000 pixels, few enough to count as damage and not as a picture too large to
    // hold. An offset adjustment of -30 names byte 24, inside the info header.
    const Case cases[] = {
        {"planes 0", [](BmpFixture& f) { f.planes = 0; }},
        {"planes 2", [](BmpFixture& f) { f.planes = 2; }},
        {"width 0", [](BmpFixture& f) { f.width = 0; }},
        {"negative width", [](BmpFixture& f) { f.width = -2; }},
        {"height 0", [](BmpFixture& f) { f.height = 0; }},
        {"bit count 0", [](BmpFixture& f) { f.bitCount = 0; }},
        {"bit count 2", [](BmpFixture& f) { f.bitCount = 2; }},
        {"bit count 30000", [](BmpFixture& f) { f.bitCount = 30000; }},
        {"12-byte header with 16 bits", [](BmpFixture& f) { f.headerSize = 12; f.bitCount = 16; }},
        {"JPEG compression", [](BmpFixture& f) { f.compression = 4; }},
        {"PNG compression", [](BmpFixture& f) { f.compression = 5; }},
        {"alpha bit fields", [](BmpFixture& f) { f.compression = 6; f.bitCount = 32; f.withMasks = true; }},
        {"RLE8 with 24 bits", [](BmpFixture& f) { f.compression = 1; }},
        {"RLE4 with 8 bits", [](BmpFixture& f) { f.compression = 2; f.bitCount = 8; }},
        {"bit fields with 24 bits", [](BmpFixture& f) { f.compression = 3; f.withMasks = true; }},
        {"RLE stored top-down", [](BmpFixture& f) {
             // The stream is a plain end of bitmap, so the negative height is the reason left for
             // refusing it.
             f.compression = 1; f.bitCount = 8; f.height = -2; f.pixels = {0, 1}; }},
        {"non-contiguous mask", [](BmpFixture& f) {
             // 0x0005 is binary 101, a mask with a gap. The other two are contiguous and none of
             // the three overlap.
             f.compression = 3; f.bitCount = 16; f.withMasks = true;
             f.masks[0] = 0x7C00; f.masks[1] = 0x0005; f.masks[2] = 0x0018; }},
        {"pixel offset past the end", [](BmpFixture& f) { f.offsetAdjust = 1000; }},
        {"pixel offset inside the header", [](BmpFixture& f) { f.offsetAdjust = -30; }},
        {"pixels one byte short", [](BmpFixture& f) { f.pixels.resize(13); }},
        {"no pixels at all", [](BmpFixture& f) { f.pixels.clear(); }},
        {"claims far more rows than stored", [](BmpFixture& f) { f.height = 30000; }},
        {"top-down claims more rows than stored", [](BmpFixture& f) { f.height = -30000; }},
        {"table past the end of the file", [](BmpFixture& f) {
             // The header claims 200 entries, 800 bytes, but only 10 entries and 8 pixel bytes
             // follow it.
             f.bitCount = 8; f.colorsUsed = 200; f.palette.assign(10, 0); f.pixels.assign(8, 0); }},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.width = 2;
        f.height = 2;
        // 16 bytes are two full rows of 8. The least that decodes is 14, which is why the case
        // that cuts to 13 is one byte short.
        f.pixels.assign(16, 0x40);
        c.damage(f);
        EXPECT_EQ(decode(f).status, DibStatus::conversionError) << c.name;
    }
}

TEST(DibDecode, TruncatedHeadersAndMasksAreConversionErrors) {
    BmpFixture f;
    f.pixels = {1, 2, 3, 0};
    const std::vector<unsigned char> whole = buildBmp(f);
    // The cuts fall right after the size word, in the middle of the info header, and one byte
    // before its end at 54. The header kind is readable each time, so the answer is a conversion
    // error and not an unknown format.
    for (size_t keep : {18, 30, 53}) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + keep);
        EXPECT_EQ(decode(cut).status, DibStatus::conversionError) << keep << " bytes";
    }
    BmpFixture masked;
    masked.bitCount = 16;
    masked.compression = 3;
    masked.withMasks = true;
    masked.bare = true;
    std::vector<unsigned char> bytes = buildBmp(masked);
    bytes.resize(40 + 8);  // two of the three masks
    EXPECT_EQ(decode(bytes).status, DibStatus::conversionError);
}

// Claims too large to hold are refused before anything is allocated, even
// when (as for RLE) the file could otherwise describe them in a few bytes.
TEST(DibDecode, AbsurdSizesAreOutOfMemory) {
    struct Case {
        int32_t width;
        int32_t height;
        uint32_t compression;
    };
    const uint32_t side = 9500;  // 3 * 9500^2 is just above the limit
    // Fails first if the limit is ever raised past this size, so that the cases below cannot
    // quietly stop testing it.
    ASSERT_GT(uint64_t(side) * side * 3, dibMaxPixelBytes);
    // The large values also test the arithmetic. INT32_MIN has no positive counterpart in 32 bits,
    // and INT32_MAX squared times 3 is about 1.4e19, which fits an unsigned 64-bit number but not
    // a signed one. The side is cast before it is negated because negating an unsigned value wraps
    // round.
    const Case cases[] = {
        {int32_t(side), int32_t(side), 0},
        {int32_t(side), int32_t(side), 1},
        {int32_t(side), -int32_t(side), 0},
        {3000000, 2000000, 0},
        {INT32_MAX, INT32_MAX, 0},
        {INT32_MAX, INT32_MIN, 0},
        {1, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.width = c.width;
        f.height = c.height;
        f.compression = c.compression;
        f.bitCount = c.compression == 1 ? 8 : 24;
        // For the run-length case this is a complete stream, an end of bitmap, so only the size
        // can be the reason for refusal.
        f.pixels = {0, 1};
        EXPECT_EQ(decode(f).status, DibStatus::outOfMemory) << c.width << " x " << c.height;
    }
}

// Larger than any size a file does not vouch for, but every pixel is in the
// file: bounded by the file alone, it decodes.
TEST(DibDecode, UncompressedPicturesOfAnySizeTheFileHoldsDecode) {
    BmpFixture f;
    // 5000 x 4000 is 20 million pixels, above the 4096 x 4096 that the next test shows to be the
    // bound for claims the file does not hold.
    f.width = 5000;
    f.height = 4000;
    f.bitCount = 1;
    f.palette = {0x000000, 0x102030};
    // 5000 bits are 625 bytes, rounded up to 628.
    const size_t stride = (5000 + 31) / 32 * 4;
    f.pixels.assign(stride * 4000, 0);
    f.pixels[0] = 0x80;                    // bottom row, x = 0
    // 4996 is 624 * 8 + 4, so the pixel is the fifth bit from the left in byte 624, which is 0x08.
    f.pixels[stride * 3999 + 624] = 0x08;  // top row, x = 4996
    const Decoded d = decode(f);
    ASSERT_EQ(d.status, DibStatus::ok);
    EXPECT_EQ(d.width, 5000);
    EXPECT_EQ(d.height, 4000);
    // Row 0 is the bottom row, as in the decoder's output.
    auto pixel = [&](size_t row, size_t x) {
        const size_t at = (row * 5000 + x) * 3;
        return std::vector<unsigned char>(d.rgb.begin() + at, d.rgb.begin() + at + 3);
    };
    const std::vector<unsigned char> colour = {0x10, 0x20, 0x30};
    const std::vector<unsigned char> black = {0, 0, 0};
    EXPECT_EQ(pixel(0, 0), colour);
    // The neighbours of both set pixels must stay black, which shows that the bits were not
    // shifted.
    EXPECT_EQ(pixel(0, 1), black);
    EXPECT_EQ(pixel(3999, 4996), colour);
    EXPECT_EQ(pixel(3999, 4995), black);

    // One pixel byte short (the last row's 3 bytes of padding are not
    // needed), the same claim is one the file does not vouch for.
    std::vector<unsigned char> bytes = buildBmp(f);
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(decode(bytes).status, DibStatus::outOfMemory);
}

// Where a claim the file does not hold stops being a damaged picture and
// becomes one too large to hold; run-length pictures meet the same bound.
TEST(DibDecode, ClaimsTheFileDoesNotHoldMeetTheBoundAt4096By4096) {
    struct Case {
        int32_t width;
        int32_t height;
        uint32_t compression;
        DibStatus status;
    };
    // One column or row beyond the bound changes the answer. The last case is also a top-down
    // run-length picture, which is a conversion error at small sizes, so the size is judged before
    // the storage order. The accepted case is an all-black picture made from a two-byte stream.
    const Case cases[] = {
        {4096, 4096, 0, DibStatus::conversionError},
        {4097, 4096, 0, DibStatus::outOfMemory},
        {4096, 4097, 0, DibStatus::outOfMemory},
        {4096, 4096, 1, DibStatus::ok},
        {4097, 4096, 1, DibStatus::outOfMemory},
        {4096, -4097, 1, DibStatus::outOfMemory},
    };
    for (const Case& c : cases) {
        BmpFixture f;
        f.width = c.width;
        f.height = c.height;
        f.compression = c.compression;
        f.bitCount = 8;
        f.colorsUsed = 2;
        f.palette = {0x000000, 0xFFFFFF};
        f.pixels = {0, 1};  // one row of the uncompressed claim; an end of bitmap for RLE
        EXPECT_EQ(decode(f).status, c.status) << c.width << " x " << c.height << ", compression " << c.compression;
    }
}

TEST(DibMessages, TextsForEachFailure) {
    struct Case {
        DibStatus status;
        const char* text;
    };
    // Only the open failure names the path and ends in a newline.
    const Case cases[] = {
        {DibStatus::openFailed, "Failed to open DIB file ./data/x.bmp.\n"},
        {DibStatus::unknownFormat, "Unknown DIB file format."},
        {DibStatus::conversionError, "Image file conversion error."},
        {DibStatus::outOfMemory, "Out of memory."},
    };
    for (const Case& c : cases) {
        char buffer[128];
        formatDibMessage(c.status, "./data/x.bmp", buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    char tiny[8];
    // Eight bytes hold seven characters and the terminator, so the text is cut but still a valid
    // string.
    formatDibMessage(DibStatus::openFailed, "./data/x.bmp", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Failed ");
}
