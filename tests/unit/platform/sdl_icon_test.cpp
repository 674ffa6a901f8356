// The icon decoder that turns the icon resource into the Linux window icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/sdl/ico_decoder.h"
#include "support/read_all.h"

namespace {

using sdl_layer::decodeIcon;
using sdl_layer::IconImage;

void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A 2 x 2, 4-bit icon: palette 0 red, 1 green, 2 blue; bottom row stored
// first as (red, green), top row (blue, red); the mask hides the top-right
// pixel.
std::vector<uint8_t> tinyIcon() {
    std::vector<uint8_t> dib;
    put32(dib, 40);
    put32(dib, 2);
    put32(dib, 4);
    put16(dib, 1);
    put16(dib, 4);
    for (int i = 0; i < 6; ++i) {
        put32(dib, 0);
    }
    const uint8_t palette[16][4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    for (const auto& entry : palette) {
        dib.insert(dib.end(), entry, entry + 4);
    }
    const uint8_t colourRows[8] = {0x01, 0, 0, 0, 0x20, 0, 0, 0};
    dib.insert(dib.end(), colourRows, colourRows + 8);
    const uint8_t maskRows[8] = {0x00, 0, 0, 0, 0x40, 0, 0, 0};
    dib.insert(dib.end(), maskRows, maskRows + 8);

    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    file.push_back(2);
    file.push_back(2);
    file.push_back(16);
    file.push_back(0);
    put16(file, 1);
    put16(file, 4);
    put32(file, static_cast<uint32_t>(dib.size()));
    put32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::vector<uint8_t> programIconFile() {
    return readAll(VELMORA_SOURCE_DIR "/framework/shell/velmora.ico");
}

TEST(SdlIconDecoder, TopRowFirstWithMaskAsAlpha) {
    std::vector<uint8_t> file = tinyIcon();
    IconImage image;
    ASSERT_TRUE(decodeIcon(file.data(), file.size(), 2, &image));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    const std::vector<uint8_t> expected = {
        0, 0, 255, 255, 255, 0, 0, 0,      // top: blue, red (masked out)
        255, 0, 0, 255, 0, 255, 0, 255,    // bottom: red, green
    };
    EXPECT_EQ(image.rgba, expected);
}

TEST(SdlIconDecoder, DecodesTheProgramIcon) {
    std::vector<uint8_t> file = programIconFile();
    ASSERT_FALSE(file.empty());
    IconImage image;
    ASSERT_TRUE(decodeIcon(file.data(), file.size(), 32, &image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    int transparent = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        transparent += image.rgba[i] == 0;
    }
    // Some of the picture shows, and not every pixel.
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 32 * 32);
}

TEST(SdlIconDecoder, EveryTruncationIsRefused) {
    for (const std::vector<uint8_t>& file : {tinyIcon(), programIconFile()}) {
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly that length, so that a read past it is caught.
            std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<long>(length));
            IconImage image;
            EXPECT_FALSE(decodeIcon(prefix.data(), prefix.size(), 32, &image)) << length;
        }
    }
}

struct Damage {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
};

TEST(SdlIconDecoder, DamagedHeadersAreRefused) {
    const size_t dib = 22;
    const Damage cases[] = {
        {"not an icon (cursor type)", 2, {2, 0}},
        {"no images", 4, {0, 0}},
        {"image offset past the end", 18, {0xFF, 0xFF, 0, 0}},
        {"image length past the end", 14, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"header size too small", dib, {12, 0, 0, 0}},
        {"huge width", dib + 4, {0, 0, 0, 0x10}},
        {"negative width", dib + 4, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"odd doubled height", dib + 8, {3, 0, 0, 0}},
        {"huge height", dib + 8, {0, 0, 0, 0x10}},
        {"3 bits per pixel", dib + 14, {3, 0}},
        {"compressed", dib + 16, {1, 0, 0, 0}},
        {"more colours than the bit count allows", dib + 32, {17, 0, 0, 0}},
        {"index past the colours used", dib + 32, {1, 0, 0, 0}},
    };
    for (const Damage& damage : cases) {
        std::vector<uint8_t> file = tinyIcon();
        std::copy(damage.bytes.begin(), damage.bytes.end(),
                  file.begin() + static_cast<long>(damage.offset));
        IconImage image;
        EXPECT_FALSE(decodeIcon(file.data(), file.size(), 2, &image)) << damage.what;
    }
}

TEST(SdlIconDecoder, NullDataIsRefused) {
    IconImage image;
    EXPECT_FALSE(decodeIcon(nullptr, 100, 32, &image));
}

}  // namespace
