// The frame check: the fixed moments drawn, the pictures' file format, the
// tolerance and the comparison with a reference frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace check {

struct Moment {
    uint32_t tick;  // what the frame's clock answers, in milliseconds
};
// Camera and first light apart, the light near a wall, the camera behind
// the mesh; each drawn with one and with two lights.
extern const Moment moments[2];

// A pixel counts as different when one of its channels differs by more than
// channelTolerance; a frame passes with at most pixelAllowance of them.
extern const int channelTolerance;
extern const int pixelAllowance;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // bottom row first, as glReadPixels gives it
};

std::string frameName(const char* scene, uint32_t tick, int lights);

// The reference format (.vmf): "VMF1", width and height as 16-bit little
// endian, then the rows bottom first as runs: a count byte c, and for c < 128
// c + 1 literal pixels, else one pixel repeated c - 126 times; pixels RGB.
bool writePicture(const std::string& path, const Picture& picture);
bool readPicture(const std::string& path, Picture& picture, std::string& error);
// A 24-bit BMP, for people to look at.
bool writeBmp(const std::string& path, const Picture& picture);

struct Difference {
    long beyond = 0;  // pixels beyond channelTolerance
    int largest = 0;  // the largest channel difference
};
Difference compare(const Picture& reference, const Picture& frame, Picture* diff);

struct Verdict {
    bool passed = false;
    std::string line;
};
// Reads referenceDir/name.vmf; for a failure writes name-reference.bmp,
// name-frame.bmp and name-diff.bmp into diffDir (when given).
Verdict compareWithReference(const std::string& referenceDir, const std::string& diffDir,
                             const std::string& name, const Picture& frame);

}  // namespace check
