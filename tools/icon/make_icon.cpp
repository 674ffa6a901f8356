// Makes the programs' icon: a lit blue ball over sandstone tiles, 32 x 32 in
// 16 colours, as a standard ICO (one BITMAPINFOHEADER image with its colour
// mask and transparency mask, height counted twice). With --png SIZE it draws
// the same picture in full colour at that size, as the PNG an icon theme
// installs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t side = 32;

// Blue, green, red as the palette stores them.
constexpr uint8_t palette[16][3] = {
    {0x00, 0x00, 0x00},  // 0: under the transparent corners
    {0x30, 0x36, 0x3a},  // 1: grout
    {0x58, 0x7a, 0x9a},  // 2-4: tiles, dark to light
    {0x70, 0xa0, 0xc8},
    {0x90, 0xc0, 0xe0},
    {0x40, 0x1a, 0x0a},  // 5-12: the ball, dark to light
    {0x6e, 0x30, 0x14},
    {0x9a, 0x4a, 0x1e},
    {0xc0, 0x64, 0x2c},
    {0xdc, 0x82, 0x46},
    {0xea, 0xa0, 0x6e},
    {0xf4, 0xc0, 0x9c},
    {0xfc, 0xe2, 0xd0},
    {0xff, 0xff, 0xff},  // 13: highlight
    {0x38, 0x4a, 0x5a},  // 14: shadow on the tiles
    {0x20, 0x20, 0x20},  // 15: shadow on the grout
};

constexpr int32_t ballShades = 8;
constexpr double ballX = 15.5, ballY = 14.0, ballRadius = 11.0;

// Ordered dither, so the ball's eight shades blend without banding.
constexpr int32_t bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool outsideRoundedCorners(int32_t x, int32_t y) {
    constexpr int32_t r = 4;
    const int32_t cx = x < r ? r : x >= side - r ? side - 1 - r : x;
    const int32_t cy = y < r ? r : y >= side - r ? side - 1 - r : y;
    const int32_t dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > r * r;
}

struct BallLight {
    double diffuse, specular;
};

// The ball's lighting at a point of the 32 x 32 square; false off the ball.
bool ballLightAt(double px, double py, BallLight& light) {
    const double dx = (px - ballX) / ballRadius;
    const double dy = (py - ballY) / ballRadius;
    const double d2 = dx * dx + dy * dy;
    if (d2 > 1.0) return false;
    // The light comes from the upper left, in front.
    const double nz = std::sqrt(1.0 - d2);
    const double lx = -0.48, ly = -0.56, lz = 0.675;
    const double diffuse = std::max(0.0, dx * lx + dy * ly + nz * lz);
    // Half vector between the light and the viewer at (0, 0, 1).
    const double hx = lx, hy = ly, hz = lz + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    double specular = std::max(0.0, (dx * hx + dy * hy + nz * hz) / hl);
    for (int i = 0; i < 5; ++i) specular *= specular;  // a power of 32
    light = {diffuse, specular};
    return true;
}

// Colour index of a pixel; x to the right, y downwards.
uint8_t pixelIndex(int32_t x, int32_t y) {
    const double px = x + 0.5, py = y + 0.5;
    BallLight light;
    if (ballLightAt(px, py, light)) {
        const double diffuse = light.diffuse;
        if (light.specular > 0.45) return 13;
        const double level = (0.10 + 0.90 * diffuse) * ballShades + (bayer[y % 4][x % 4] + 0.5) / 16.0 - 0.5;
        int32_t shade = int32_t(std::floor(level));
        if (shade < 0) shade = 0;
        if (shade >= ballShades) shade = ballShades - 1;
        return uint8_t(5 + shade);
    }
    const bool grout = x % 8 == 7 || y % 8 == 7;
    // The ball's shadow falls to the lower right.
    const double sx = (px - ballX - 4.0) / 12.0, sy = (py - ballY - 5.0) / 9.0;
    const bool shadow = sx * sx + sy * sy < 1.0;
    if (grout) return shadow ? 15 : 1;
    if (shadow) return 14;
    const int32_t tile = ((x / 8) * 5 + (y / 8) * 3) % 3;
    return uint8_t(2 + tile);
}

// The ICO's picture without its palette: colour (red, green, blue, 0 to 255)
// at a point of the 32 x 32 square, for drawing it at any size.
struct Colour {
    double r, g, b;
};

Colour paletteColour(int index) {
    return {double(palette[index][2]), double(palette[index][1]), double(palette[index][0])};
}

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

bool insideRoundedSquare(double px, double py) {
    constexpr double r = 4.5;
    const double cx = std::clamp(px, r, side - r), cy = std::clamp(py, r, side - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

Colour colourAt(double px, double py) {
    BallLight light;
    if (ballLightAt(px, py, light)) {
        const double diffuse = light.diffuse;
        if (light.specular > 0.45) return paletteColour(13);
        // Between the ball's shades where the ICO dithers.
        const double level = std::clamp((0.10 + 0.90 * diffuse) * ballShades - 0.5, 0.0, ballShades - 1.0);
        const int shade = std::min(int(level), ballShades - 2);
        return mix(paletteColour(5 + shade), paletteColour(6 + shade), level - shade);
    }
    const bool grout = std::fmod(px, 8.0) >= 7.0 || std::fmod(py, 8.0) >= 7.0;
    const double sx = (px - ballX - 4.0) / 12.0, sy = (py - ballY - 5.0) / 9.0;
    const bool shadow = sx * sx + sy * sy < 1.0;
    if (grout) return paletteColour(shadow ? 15 : 1);
    if (shadow) return paletteColour(14);
    const int tile = (int(px / 8.0) * 5 + int(py / 8.0) * 3) % 3;
    return paletteColour(2 + tile);
}

void putBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putBe32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored (uncompressed) deflate blocks: the same bytes from
// every build, with no compression library to vary them.
std::vector<uint8_t> zlibStored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        putLe16(out, uint32_t(length));
        putLe16(out, uint32_t(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(out, b << 16 | a);
    return out;
}

// An 8-bit RGBA PNG of the picture, size x size, each pixel the mean of a grid
// of samples (alpha: the share of samples inside the rounded square).
std::vector<uint8_t> pngIcon(int32_t size) {
    const int32_t samples = 4 * std::max<int32_t>(1, (side + size - 1) / size);
    std::vector<uint8_t> raw;
    raw.reserve(size_t(size) * (size_t(size) * 4 + 1));
    for (int32_t y = 0; y < size; ++y) {
        raw.push_back(0);  // no row filter
        for (int32_t x = 0; x < size; ++x) {
            Colour sum{0.0, 0.0, 0.0};
            int32_t inside = 0;
            for (int32_t j = 0; j < samples; ++j) {
                for (int32_t i = 0; i < samples; ++i) {
                    const double px = (x + (i + 0.5) / samples) * side / size;
                    const double py = (y + (j + 0.5) / samples) * side / size;
                    if (!insideRoundedSquare(px, py)) continue;
                    const Colour c = colourAt(px, py);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++inside;
                }
            }
            const double n = inside ? inside : 1;
            raw.push_back(uint8_t(std::lround(sum.r / n)));
            raw.push_back(uint8_t(std::lround(sum.g / n)));
            raw.push_back(uint8_t(std::lround(sum.b / n)));
            raw.push_back(uint8_t(std::lround(255.0 * inside / (samples * samples))));
        }
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBe32(header, uint32_t(size));
    putBe32(header, uint32_t(size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> icoIcon() {
    constexpr uint32_t colourRowBytes = side / 2;       // 4 bits a pixel
    constexpr uint32_t maskRowBytes = 4;                // 1 bit a pixel, padded to 32 bits
    constexpr uint32_t imageBytes = 40 + 16 * 4 + side * colourRowBytes + side * maskRowBytes;

    std::vector<uint8_t> out;
    // ICONDIR: reserved, type 1 (icon), one image.
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, 1);
    // ICONDIRENTRY
    out.push_back(side);
    out.push_back(side);
    out.push_back(16);  // colours
    out.push_back(0);
    putLe16(out, 1);  // planes
    putLe16(out, 4);  // bits per pixel
    putLe32(out, imageBytes);
    putLe32(out, 6 + 16);
    // BITMAPINFOHEADER; the height counts the colour and the transparency mask.
    putLe32(out, 40);
    putLe32(out, side);
    putLe32(out, side * 2);
    putLe16(out, 1);
    putLe16(out, 4);
    putLe32(out, 0);
    putLe32(out, side * colourRowBytes + side * maskRowBytes);
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, 16);
    putLe32(out, 0);
    for (const auto& entry : palette) {
        out.insert(out.end(), entry, entry + 3);
        out.push_back(0);
    }
    // Both masks are stored bottom row first.
    for (int32_t row = side - 1; row >= 0; --row) {
        for (int32_t x = 0; x < side; x += 2) {
            const uint8_t left = outsideRoundedCorners(x, row) ? 0 : pixelIndex(x, row);
            const uint8_t right = outsideRoundedCorners(x + 1, row) ? 0 : pixelIndex(x + 1, row);
            out.push_back(uint8_t(left << 4 | right));
        }
    }
    for (int32_t row = side - 1; row >= 0; --row) {
        uint32_t bits = 0;
        for (int32_t x = 0; x < side; ++x)
            if (outsideRoundedCorners(x, row)) bits |= 0x80000000u >> x;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(bits >> shift));
    }
    return out;
}

int writeFile(const char* path, const std::vector<uint8_t>& out) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "cannot create %s\n", path);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--png") == 0) {
        char* end = nullptr;
        const long size = std::strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: the size must be 1 to 1024 pixels, not %s\n", argv[0], argv[2]);
            return 2;
        }
        return writeFile(argv[3], pngIcon(int32_t(size)));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icon file>\n       %s --png SIZE <png file>\n", argv[0], argv[0]);
        return 2;
    }
    return writeFile(argv[1], icoIcon());
}
