// Makes the three material maps of the tiled surfaces: base colour, bump
// (packed tangent-space normals) and gloss. One repeat holds 10 x 10 tiles
// whose grout lines lie at s, t = 0.05 + 0.1 k, where the room's tile edges are.
//
// Only +, -, *, / and sqrt are used on doubles, and no libm transcendental,
// so the bytes do not depend on the machine's maths library.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bmp_writer.h"

namespace {

constexpr int32_t mapSize = 512;
constexpr double tilesPerRepeat = 10.0;
constexpr double groutHalfWidth = 0.0055;  // texture units
constexpr double bevelWidth = 0.009;
constexpr double tileHeight = 0.0045;       // in texture units, so slopes are dh/ds directly
constexpr double groutDepth = 0.0008;

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t hash2(int32_t a, int32_t b, uint32_t seed) {
    return hash32(uint32_t(a) * 0x9E3779B1U ^ hash32(uint32_t(b) + seed * 0x85EBCA77U));
}

double unitHash(int32_t a, int32_t b, uint32_t seed) {
    return double(hash2(a, b, seed) >> 8) / double(1U << 24);
}

int32_t wrap(int32_t v, int32_t period) {
    const int32_t m = v % period;
    return m < 0 ? m + period : m;
}

double smoothstep01(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    return x * x * (3.0 - 2.0 * x);
}

// Value noise in [0, 1) with `cells` lattice cells per repeat; periodic, so
// the maps tile seamlessly under GL_REPEAT.
double periodicNoise(double s, double t, int32_t cells, uint32_t seed) {
    const double x = s * cells;
    const double y = t * cells;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int32_t ix = int32_t(fx);
    const int32_t iy = int32_t(fy);
    const double u = smoothstep01(x - fx);
    const double v = smoothstep01(y - fy);
    const double a = unitHash(wrap(ix, cells), wrap(iy, cells), seed);
    const double b = unitHash(wrap(ix + 1, cells), wrap(iy, cells), seed);
    const double c = unitHash(wrap(ix, cells), wrap(iy + 1, cells), seed);
    const double d = unitHash(wrap(ix + 1, cells), wrap(iy + 1, cells), seed);
    const double bottom = a + (b - a) * u;
    const double top = c + (d - c) * u;
    return bottom + (top - bottom) * v;
}

double frac(double x) { return x - std::floor(x); }

// Distance in texture units from the nearest grout line of one axis.
double edgeDistance(double s) { return std::fabs(frac(s * tilesPerRepeat) - 0.5) / tilesPerRepeat; }

// Which of the 10 tiles of a repeat holds this coordinate.
int32_t tileIndex(double s) { return wrap(int32_t(std::floor(s * tilesPerRepeat + 0.5)), 10); }

double nearestEdge(double s, double t) {
    const double es = edgeDistance(s);
    const double et = edgeDistance(t);
    return es < et ? es : et;
}

// Height of the surface: raised tiles with bevelled edges, sunken rounded
// grout, a fine grain over everything. Larger is raised.
double height(double s, double t) {
    const double e = nearestEdge(s, t);
    double h;
    if (e < groutHalfWidth) {
        const double r = e / groutHalfWidth;
        h = -groutDepth * (1.0 - r * r);
    } else {
        h = tileHeight * smoothstep01((e - groutHalfWidth) / bevelWidth);
    }
    h += 0.0008 * periodicNoise(s, t, 40, 1);
    h += 0.00025 * periodicNoise(s, t, 128, 2);
    return h;
}

uint8_t toByte(double v) {
    const double scaled = std::floor(v * 255.0 + 0.5);
    if (scaled <= 0.0) return 0;
    if (scaled >= 255.0) return 255;
    return uint8_t(scaled);
}

double pixelCentre(int32_t i) { return (i + 0.5) / mapSize; }

// Fraction of the pixel that lies on a tile rather than in the grout.
double tileCoverage(int32_t x, int32_t y) {
    constexpr int32_t steps = 4;
    int32_t inside = 0;
    for (int32_t j = 0; j < steps; ++j) {
        for (int32_t i = 0; i < steps; ++i) {
            const double s = (x + (i + 0.5) / steps) / mapSize;
            const double t = (y + (j + 0.5) / steps) / mapSize;
            if (nearestEdge(s, t) >= groutHalfWidth) ++inside;
        }
    }
    return double(inside) / (steps * steps);
}

RgbImage makeBaseMap() {
    RgbImage image(mapSize, mapSize);
    for (int32_t y = 0; y < mapSize; ++y) {
        for (int32_t x = 0; x < mapSize; ++x) {
            const double s = pixelCentre(x);
            const double t = pixelCentre(y);
            const int32_t ti = tileIndex(s);
            const int32_t tj = tileIndex(t);
            // Each tile its own shade of warm sandstone.
            const double shade = 0.90 + 0.16 * unitHash(ti, tj, 11);
            const double warmth = unitHash(ti, tj, 12) - 0.5;
            const double mottle = 0.94 + 0.08 * periodicNoise(s, t, 20, 13) + 0.04 * periodicNoise(s, t, 96, 14);
            const double e = nearestEdge(s, t);
            const double edgeShade = 0.88 + 0.12 * smoothstep01((e - groutHalfWidth) / bevelWidth);
            const double k = shade * mottle * edgeShade;
            const double tileR = (0.80 + 0.05 * warmth) * k;
            const double tileG = 0.66 * k;
            const double tileB = (0.50 - 0.05 * warmth) * k;

            const double grain = 0.85 + 0.3 * periodicNoise(s, t, 160, 15);
            const double groutR = 0.34 * grain;
            const double groutG = 0.32 * grain;
            const double groutB = 0.29 * grain;

            const double c = tileCoverage(x, y);
            uint8_t* p = image.at(x, y);
            p[0] = toByte(groutR + (tileR - groutR) * c);
            p[1] = toByte(groutG + (tileG - groutG) * c);
            p[2] = toByte(groutB + (tileB - groutB) * c);
        }
    }
    return image;
}

// Normals follow the bump convention of the tangent frame: the tangent points
// along decreasing s and the binormal along increasing t, so the unit normal
// is proportional to (dh/ds, -dh/dt, 1), each component stored as 0.5 n + 0.5.
RgbImage makeBumpMap() {
    RgbImage image(mapSize, mapSize);
    const double d = 0.5 / mapSize;
    for (int32_t y = 0; y < mapSize; ++y) {
        for (int32_t x = 0; x < mapSize; ++x) {
            const double s = pixelCentre(x);
            const double t = pixelCentre(y);
            const double dhds = (height(s + d, t) - height(s - d, t)) / (2.0 * d);
            const double dhdt = (height(s, t + d) - height(s, t - d)) / (2.0 * d);
            double nx = dhds;
            double ny = -dhdt;
            double nz = 1.0;
            const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= length;
            ny /= length;
            nz /= length;
            uint8_t* p = image.at(x, y);
            p[0] = toByte(0.5 * nx + 0.5);
            p[1] = toByte(0.5 * ny + 0.5);
            p[2] = toByte(0.5 * nz + 0.5);
        }
    }
    return image;
}

// Glazed tiles shine, the grout is matte.
RgbImage makeGlossMap() {
    RgbImage image(mapSize, mapSize);
    for (int32_t y = 0; y < mapSize; ++y) {
        for (int32_t x = 0; x < mapSize; ++x) {
            const double s = pixelCentre(x);
            const double t = pixelCentre(y);
            const double tileGloss = 0.80 + 0.08 * periodicNoise(s, t, 24, 21) +
                                     0.04 * unitHash(tileIndex(s), tileIndex(t), 22);
            const double groutGloss = 0.08 + 0.04 * periodicNoise(s, t, 160, 23);
            const double c = tileCoverage(x, y);
            const uint8_t g = toByte(groutGloss + (tileGloss - groutGloss) * c);
            uint8_t* p = image.at(x, y);
            p[0] = p[1] = p[2] = g;
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = writeFile((folder + "/mbasemap.bmp").c_str(), encodeBmp24(makeBaseMap()));
    ok = writeFile((folder + "/mbumpmap.bmp").c_str(), encodeBmp24(makeBumpMap())) && ok;
    ok = writeFile((folder + "/mglossmap.bmp").c_str(), encodeBmp24(makeGlossMap())) && ok;
    return ok ? 0 : 1;
}
