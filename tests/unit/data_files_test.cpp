// The data files the programs read: that they are what the tools make, and
// that they keep the conventions the scenes rely on (tile layout, the bump
// map's normal packing, the key pictures' layout, a standard icon).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/read_all.h"

namespace fs = std::filesystem;

namespace {

uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// A 24-bit, 40-byte-header, bottom-up BMP as the programs' loader reads it.
struct Picture {
    std::string error;  // empty when the file is a well-formed BMP of that kind
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // rows packed, row 0 = bottom = t 0

    const uint8_t* at(int32_t x, int32_t y) const {
        x = ((x % width) + width) % width;  // the maps repeat
        y = ((y % height) + height) % height;
        return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    }
    int maxChannel(int32_t x, int32_t y) const {
        const uint8_t* p = at(x, y);
        return std::max({p[0], p[1], p[2]});
    }
};

Picture readPicture(const std::string& relative) {
    Picture picture;
    const std::vector<uint8_t> b = readAll(fs::path(VELMORA_SOURCE_DIR) / relative);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return picture.error = "no BMP file header", picture;
    if (le32(b, 14) != 40) return picture.error = "info header is not 40 bytes", picture;
    if (le16(b, 28) != 24 || le32(b, 30) != 0) return picture.error = "not uncompressed 24-bit", picture;
    const int32_t w = int32_t(le32(b, 18));
    const int32_t h = int32_t(le32(b, 22));
    if (w <= 0 || w > 4096 || h <= 0 || h > 4096) return picture.error = "not a bottom-up size", picture;
    const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    const size_t offset = le32(b, 10);
    if (le32(b, 2) != b.size() || offset < 54 || offset + rowBytes * size_t(h) != b.size())
        return picture.error = "sizes in the header do not match the file", picture;
    picture.width = w;
    picture.height = h;
    picture.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                picture.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
                    b[offset + size_t(y) * rowBytes + size_t(x) * 3 + size_t(2 - c)];
    return picture;
}

const char* const mapFiles[] = {"data/mbasemap.bmp", "data/mbumpmap.bmp", "data/mglossmap.bmp"};
const char* const keyFiles[] = {"data/keys1.bmp", "data/keys2.bmp"};

TEST(GeneratedData, ToolsRemakeExactlyTheCommittedFiles) {
    const fs::path out = fs::temp_directory_path() / ("velmora-data-" + std::to_string(::getpid()));
    fs::remove_all(out);
    const std::string command = std::string("bash '") + VELMORA_SOURCE_DIR + "/scripts/make-data.sh' --no-build" +
                                " --build-dir '" + VELMORA_BINARY_DIR + "' --out '" + out.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file()) continue;
        const std::string relative = fs::relative(entry.path(), out).generic_string();
        made.insert(relative);
        EXPECT_TRUE(readAll(entry.path()) == readAll(fs::path(VELMORA_SOURCE_DIR) / relative))
            << relative << " differs from what the tools make; run scripts/make-data.sh and commit";
    }
    fs::remove_all(out);
    for (const char* expected : {"data/mbasemap.bmp", "data/mbumpmap.bmp", "data/mglossmap.bmp", "data/keys1.bmp",
                                 "data/keys2.bmp", "framework/shell/velmora.ico"})
        EXPECT_TRUE(made.count(expected)) << expected << " is not made by scripts/make-data.sh";
}

TEST(GeneratedData, PicturesAreBottomUp24BitWithRowsTheLoaderCanUpload) {
    for (const char* file : mapFiles) {
        const Picture p = readPicture(file);
        ASSERT_EQ(p.error, "") << file;
        EXPECT_EQ(p.width % 4, 0) << file;  // the upload keeps the default unpack alignment
        EXPECT_GE(p.width, 256) << file;
        EXPECT_GE(p.height, 256) << file;
    }
    for (const char* file : keyFiles) {
        const Picture p = readPicture(file);
        ASSERT_EQ(p.error, "") << file;
        EXPECT_EQ(p.width, 256) << file;
        EXPECT_EQ(p.height, 256) << file;
    }
}

// Pixel column (or row) whose centre is nearest to texture coordinate s.
int32_t pixelAt(double s, int32_t size) { return int32_t(std::floor(s * size)); }

// Tile k of a repeat is centred at 0.1 k, its grout lines at 0.1 k +- 0.05.
TEST(GeneratedData, GroutLiesOnTheRoomsTileEdgesInBaseAndGlossMaps) {
    const Picture gloss = readPicture("data/mglossmap.bmp");
    const Picture base = readPicture("data/mbasemap.bmp");
    ASSERT_EQ(gloss.error, "");
    ASSERT_EQ(base.error, "");
    auto luminance = [](const uint8_t* p) { return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]; };
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            SCOPED_TRACE("tile " + std::to_string(i) + ", " + std::to_string(j));
            const int32_t gx = pixelAt(0.1 * i, gloss.width), gy = pixelAt(0.1 * j, gloss.height);
            const int32_t gEdgeX = pixelAt(0.1 * i + 0.05, gloss.width), gEdgeY = pixelAt(0.1 * j + 0.05, gloss.height);
            const uint8_t* g = gloss.at(gx, gy);
            EXPECT_TRUE(g[0] == g[1] && g[1] == g[2]) << "gloss is grey";
            EXPECT_GT(g[0], 160) << "glossy tile";
            EXPECT_LT(gloss.at(gEdgeX, gy)[0], 80) << "matte grout right of the tile";
            EXPECT_LT(gloss.at(gx, gEdgeY)[0], 80) << "matte grout above the tile";

            const int32_t bx = pixelAt(0.1 * i, base.width), by = pixelAt(0.1 * j, base.height);
            const double tile = luminance(base.at(bx, by));
            EXPECT_LT(luminance(base.at(pixelAt(0.1 * i + 0.05, base.width), by)), 0.6 * tile);
            EXPECT_LT(luminance(base.at(bx, pixelAt(0.1 * j + 0.05, base.height))), 0.6 * tile);
        }
    }
}

struct Normal {
    double x, y, z;
};

Normal unpack(const uint8_t* p) { return {p[0] / 127.5 - 1.0, p[1] / 127.5 - 1.0, p[2] / 127.5 - 1.0}; }

TEST(GeneratedData, BumpMapHoldsUnitNormalsFacingOutOfTheSurface) {
    const Picture bump = readPicture("data/mbumpmap.bmp");
    ASSERT_EQ(bump.error, "");
    int32_t bad = 0;
    for (int32_t y = 0; y < bump.height; ++y) {
        for (int32_t x = 0; x < bump.width; ++x) {
            const Normal n = unpack(bump.at(x, y));
            const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (std::fabs(length - 1.0) > 0.025 || n.z <= 0.3) ++bad;
        }
    }
    EXPECT_EQ(bad, 0) << "texels that are no packed unit normal of the raised side";
}

// The tangent points along decreasing s and the binormal along increasing t,
// so the normal of a height field h is proportional to (dh/ds, -dh/dt, 1).
// On a raised tile h rises into the tile from each grout line: the bevel at low
// s leans towards decreasing s (x > 0), the one at high s the other way; the
// bevel at low t (a BMP's lower rows) leans towards decreasing t (y < 0).
TEST(GeneratedData, BumpMapBevelsLeanOutOfEveryTileTheWayTheTangentFrameSays) {
    const Picture bump = readPicture("data/mbumpmap.bmp");
    ASSERT_EQ(bump.error, "");
    const int32_t n = bump.width;
    ASSERT_EQ(bump.height, n);
    const int32_t reach = pixelAt(0.025, n);   // from the grout line half-way to the tile centre
    const int32_t alongHalf = pixelAt(0.02, n);  // along the edge, clear of the corners

    // Mean of a component over the band from a grout line into the tile, sign
    // +1 into increasing coordinates, -1 into decreasing.
    auto band = [&](int32_t tileX, int32_t tileY, bool alongS, int32_t side, int component) {
        const int32_t centreS = pixelAt(0.1 * tileX, n), centreT = pixelAt(0.1 * tileY, n);
        double sum = 0.0;
        int32_t count = 0;
        for (int32_t a = -alongHalf; a <= alongHalf; ++a) {
            for (int32_t d = 0; d < reach; ++d) {
                // Start at the grout line on the given side of the tile and walk into it.
                const int32_t offset = side * (pixelAt(0.05, n) - d);
                const int32_t x = alongS ? centreS + offset : centreS + a;
                const int32_t y = alongS ? centreT + a : centreT + offset;
                const Normal v = unpack(bump.at(x, y));
                sum += component == 0 ? v.x : v.y;
                ++count;
            }
        }
        return sum / count;
    };

    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            SCOPED_TRACE("tile " + std::to_string(i) + ", " + std::to_string(j));
            EXPECT_GT(band(i, j, true, -1, 0), 0.1) << "low-s edge must lean towards decreasing s";
            EXPECT_LT(band(i, j, true, +1, 0), -0.1) << "high-s edge must lean towards increasing s";
            EXPECT_LT(band(i, j, false, -1, 1), -0.1) << "low-t edge must lean towards decreasing t";
            EXPECT_GT(band(i, j, false, +1, 1), 0.1) << "high-t edge must lean towards increasing t";
            // The other component stays near zero along a straight edge.
            EXPECT_NEAR(band(i, j, true, -1, 1), 0.0, 0.05);
            EXPECT_NEAR(band(i, j, false, -1, 0), 0.0, 0.05);

            const Normal top = unpack(bump.at(pixelAt(0.1 * i, n), pixelAt(0.1 * j, n)));
            EXPECT_NEAR(top.x, 0.0, 0.2) << "tile tops are nearly flat";
            EXPECT_NEAR(top.y, 0.0, 0.2) << "tile tops are nearly flat";
        }
    }
}

// What a viewer of the room sees: lit from low s, a tile is bright on its low-s
// edge and dark on the other. Light from low s is +x in the tangent frame.
TEST(GeneratedData, BumpMapTileLitFromItsLeftIsBrightOnItsLeftEdge) {
    const Picture bump = readPicture("data/mbumpmap.bmp");
    ASSERT_EQ(bump.error, "");
    const double lx = std::sqrt(0.5), lz = std::sqrt(0.5);
    auto lit = [&](double s, double t) {
        const Normal v = unpack(bump.at(pixelAt(s, bump.width), pixelAt(t, bump.height)));
        return std::max(0.0, v.x * lx + v.z * lz);
    };
    // Tile 3, 4: spans s 0.25 to 0.35; its bevels lie just inside those lines.
    double left = 0.0, right = 1.0;
    for (double d = 0.004; d < 0.02; d += 0.5 / bump.width) {
        left = std::max(left, lit(0.25 + d, 0.4));
        right = std::min(right, lit(0.35 - d, 0.4));
    }
    const double flat = lit(0.3, 0.4);
    EXPECT_GT(left, flat + 0.1);
    EXPECT_LT(right, flat - 0.1);
}

// Under GL_REPEAT the last column meets the first and the top row the bottom.
// Both seams run through tile centres, so the step across a seam must look like
// the steps between the neighbouring columns (rows) on either side of it.
TEST(GeneratedData, MapsRepeatWithoutASeam) {
    for (const char* file : mapFiles) {
        SCOPED_TRACE(file);
        const Picture p = readPicture(file);
        ASSERT_EQ(p.error, "");
        auto step = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) sum += std::abs(p.at(x0, y0)[c] - p.at(x1, y1)[c]);
            return sum;
        };
        long seamS = 0, nearS = 0, seamT = 0, nearT = 0;
        for (int32_t a = 0; a < p.height; ++a) {
            seamS += step(-1, a, 0, a);
            nearS += step(-2, a, -1, a) + step(0, a, 1, a);
        }
        for (int32_t a = 0; a < p.width; ++a) {
            seamT += step(a, -1, a, 0);
            nearT += step(a, -2, a, -1) + step(a, 0, a, 1);
        }
        // Each near sum covers two column pairs; allow a level of rounding per texel.
        EXPECT_LE(seamS, nearS + p.height) << "seam between the last and the first column";
        EXPECT_LE(seamT, nearT + p.width) << "seam between the top and the bottom row";
    }
}

// Drawn added over the bottom-right corner: black must stay black, the text
// sits towards the bottom right (a small window cuts off the top and left
// first) and keeps clear of the picture's edges.
TEST(GeneratedData, KeyPicturesAreLightAntiAliasedTextOnBlackInTheBottomRight) {
    std::vector<std::vector<uint8_t>> seen;
    for (const char* file : keyFiles) {
        SCOPED_TRACE(file);
        const Picture p = readPicture(file);
        ASSERT_EQ(p.error, "");
        int32_t black = 0, partial = 0, brightest = 0;
        int32_t lowestLit = p.height, rightmostLit = -1, edgeLit = 0;
        constexpr int32_t edge = 6;
        for (int32_t y = 0; y < p.height; ++y) {
            for (int32_t x = 0; x < p.width; ++x) {
                const int v = p.maxChannel(x, y);
                if (v == 0) {
                    ++black;
                    continue;
                }
                if (v < 255) ++partial;
                brightest = std::max(brightest, v);
                lowestLit = std::min(lowestLit, y);
                rightmostLit = std::max(rightmostLit, x);
                if (x < edge || y < edge || x >= p.width - edge || y >= p.height - edge) ++edgeLit;
            }
        }
        EXPECT_GT(black, p.width * p.height * 7 / 10) << "mostly black, so the scene shows through";
        EXPECT_GE(brightest, 220) << "light text";
        EXPECT_GT(partial, 500) << "anti-aliased glyph edges";
        EXPECT_EQ(edgeLit, 0) << "text keeps a margin";
        EXPECT_LT(lowestLit, 40) << "text reaches down to the bottom rows";
        EXPECT_GE(rightmostLit, p.width - 40) << "text reaches over to the right columns";
        seen.push_back(p.rgb);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], seen[1]) << "each program names itself";
}

TEST(GeneratedData, IconIsOneStandard32x32SixteenColourImage) {
    const std::vector<uint8_t> b = readAll(fs::path(VELMORA_SOURCE_DIR) / "framework/shell/velmora.ico");
    ASSERT_GE(b.size(), 22u + 40u);
    EXPECT_EQ(le16(b, 0), 0u);
    EXPECT_EQ(le16(b, 2), 1u) << "type icon";
    ASSERT_EQ(le16(b, 4), 1u) << "one image";
    EXPECT_EQ(b[6], 32);
    EXPECT_EQ(b[7], 32);
    EXPECT_EQ(b[8], 16) << "colour count";
    EXPECT_EQ(le16(b, 12), 4u) << "bits per pixel in the directory";
    const uint32_t bytes = le32(b, 14), offset = le32(b, 18);
    ASSERT_EQ(size_t(offset) + bytes, b.size());

    const size_t info = offset;
    EXPECT_EQ(le32(b, info), 40u);
    EXPECT_EQ(int32_t(le32(b, info + 4)), 32);
    EXPECT_EQ(int32_t(le32(b, info + 8)), 64) << "height counts both masks";
    EXPECT_EQ(le16(b, info + 12), 1u);
    ASSERT_EQ(le16(b, info + 14), 4u);
    EXPECT_EQ(le32(b, info + 16), 0u);
    const uint32_t colours = le32(b, info + 32) ? le32(b, info + 32) : 16;
    ASSERT_EQ(colours, 16u);
    const size_t xorMask = info + 40 + 16 * 4;
    const size_t andMask = xorMask + 32 * 16;
    ASSERT_EQ(andMask + 32 * 4, b.size()) << "colour mask of 16-byte rows, transparency of 4-byte rows";

    std::set<int> used;
    int32_t clashes = 0, opaque = 0;
    for (int32_t row = 0; row < 32; ++row) {
        for (int32_t x = 0; x < 32; ++x) {
            const uint8_t pair = b[xorMask + size_t(row) * 16 + size_t(x) / 2];
            const int index = x % 2 ? pair & 0x0F : pair >> 4;
            const bool transparent = b[andMask + size_t(row) * 4 + size_t(x) / 8] & (0x80 >> (x % 8));
            if (transparent) {
                // Black under a set transparency bit leaves the screen as it is.
                const size_t entry = info + 40 + size_t(index) * 4;
                if (b[entry] | b[entry + 1] | b[entry + 2]) ++clashes;
            } else {
                ++opaque;
                used.insert(index);
            }
        }
    }
    EXPECT_EQ(clashes, 0);
    EXPECT_GT(opaque, 32 * 32 * 9 / 10);
    EXPECT_GE(used.size(), 8u) << "a picture, not a flat square";
}

}  // namespace
