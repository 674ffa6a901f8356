/*
 * Judges a rendered frame against a stored reference picture and words the result as one line of
 * text. The path runs through compareWithReference: readPicture unpacks the reference, the two
 * sizes must match, compare counts the pixels that differ too much, and a failed frame can leave
 * three BMPs behind to look at. References use a small lossless run-length format, which
 * writePicture produces and readPicture decodes, so a change to the coding in one must be matched
 * in the other. Failures come back as values and text, and no state is kept between calls.
 */
#include "bench/velmora_bench/frame_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace check {

const Moment moments[2] = {{9425}, {23700}};

// The limit is itself tolerated: a channel off by 48 is within it, one off by 49 makes the pixel
// count as beyond.
const int channelTolerance = 48;
// Also inclusive: 200 such pixels still pass, 201 fail.
const int pixelAllowance = 200;

// Tick 9425 with two lights gives the scene's name followed by "-09425-2lights"; a result over 95
// characters is cut off.
std::string frameName(const char* scene, uint32_t tick, int lights) {
    char name[96];
    std::snprintf(name, sizeof name, "%s-%05u-%dlight%s", scene, unsigned(tick), lights,
                  lights == 1 ? "" : "s");
    return name;
}

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose. The
// result of fclose is dropped, which is why the writers flush explicitly.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool samePixel(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

}  // namespace

// After the 8-byte header come packets, each led by a code byte: 0 to 127 means code + 1 literal
// pixels follow, 128 to 255 means one pixel repeated code - 126 times. Packets end at the row's
// end here. The header has 16 bits per dimension, low byte first, so 640 is stored as 128, 2.
bool writePicture(const std::string& path, const Picture& picture) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    std::vector<uint8_t> out = {'V', 'M', 'F', '1', uint8_t(picture.width & 255),
                                uint8_t(picture.width >> 8), uint8_t(picture.height & 255),
                                uint8_t(picture.height >> 8)};
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.rgb[size_t(y) * size_t(picture.width) * 3];
        int x = 0;
        while (x < picture.width) {
            // Capped at 129 because 129 + 126 = 255 is the largest code a byte holds; the shortest
            // run, 2, gets 128, just above the literal codes.
            int run = 1;
            while (x + run < picture.width && run < 129 &&
                   samePixel(row + 3 * x, row + 3 * (x + run)))
                ++run;
            if (run >= 2) {
                out.push_back(uint8_t(run + 126));
                out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
                x += run;
                continue;
            }
            // Literal pixels up to the next run of two.
            int count = 1;
            // For a row A B B, the literal stops after A because B starts a run: code 0 with A,
            // then code 128 with B. The row's last pixel has no neighbour to pair with and joins
            // the literal.
            while (x + count < picture.width && count < 128 &&
                   !(x + count + 1 < picture.width &&
                     samePixel(row + 3 * (x + count), row + 3 * (x + count + 1))))
                ++count;
            out.push_back(uint8_t(count - 1));
            out.insert(out.end(), row + 3 * x, row + 3 * (x + count));
            x += count;
        }
    }
    // fwrite may only fill the stream's buffer, so an error such as a full disk can first show at
    // the flush.
    return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size() &&
           std::fflush(file.get()) == 0;
}

// On failure error is set and picture may already be resized or partly filled, so it must not be
// used.
bool readPicture(const std::string& path, Picture& picture, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        data.insert(data.end(), buffer, buffer + n);
    if (data.size() < 8 || data[0] != 'V' || data[1] != 'M' || data[2] != 'F' || data[3] != '1') {
        error = path + " is no reference frame";
        return false;
    }
    picture.width = data[4] | data[5] << 8;
    picture.height = data[6] | data[7] << 8;
    // Checked before the allocation below, so a corrupt header cannot ask for more than 8192 x
    // 8192 pixels.
    if (picture.width == 0 || picture.height == 0 || picture.width > 8192 ||
        picture.height > 8192) {
        error = path + ": a frame size out of range";
        return false;
    }
    picture.rgb.assign(size_t(picture.width) * size_t(picture.height) * 3, 0);
    size_t at = 8, pixel = 0;
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    // Stops once the picture is full: bytes after the last packet are ignored, and a packet may
    // run across a row's end.
    while (pixel < pixels) {
        if (at >= data.size()) {
            error = path + " ends early";
            return false;
        }
        const int c = data[at++];
        const size_t count = c < 128 ? size_t(c) + 1 : size_t(c) - 126;
        const size_t bytes = c < 128 ? count * 3 : 3;
        // Both bounds are tested before copying: the packet must fit in the pixels left and its
        // colour bytes in the data left.
        if (pixel + count > pixels || at + bytes > data.size()) {
            error = path + " is damaged";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            // A literal advances through the source pixels, a run reads the same three bytes each
            // time.
            const uint8_t* source = &data[at + (c < 128 ? i * 3 : 0)];
            std::copy(source, source + 3, &picture.rgb[(pixel + i) * 3]);
        }
        at += bytes;
        pixel += count;
    }
    return true;
}

bool writeBmp(const std::string& path, const Picture& picture) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t rowBytes = (uint32_t(picture.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(picture.height);
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t value) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(value >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(picture.width));
    // A positive height means the rows are stored bottom-up, so the picture's row 0 shows as the
    // lowest line.
    put32(22, uint32_t(picture.height));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    std::vector<uint8_t> out(header, header + 54);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = &picture.rgb[size_t(y) * size_t(picture.width) * 3];
        for (int x = 0; x < picture.width; ++x) {
            // BMP stores blue first, hence the reversed channels.
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        out.resize(out.size() + (rowBytes - uint32_t(picture.width) * 3), 0);
    }
    return std::fwrite(out.data(), 1, out.size(), file.get()) == out.size() &&
           std::fflush(file.get()) == 0;
}

// Both pictures must have the same size, as reference is indexed with frame's offsets; the caller
// checks this. A pixel is judged by its worst channel and counted once, however many channels
// differ. diff may be null.
Difference compare(const Picture& reference, const Picture& frame, Picture* diff) {
    Difference result;
    if (diff) {
        diff->width = frame.width;
        diff->height = frame.height;
        diff->rgb.assign(frame.rgb.size(), 0);
    }
    for (size_t p = 0; p + 2 < frame.rgb.size(); p += 3) {
        int largest = 0;
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(frame.rgb[p + c]) - int(reference.rgb[p + c])));
        result.largest = std::max(result.largest, largest);
        const bool beyond = largest > channelTolerance;
        if (beyond) ++result.beyond;
        if (diff) {
            // Beyond the tolerance in red; within it grey, four times as
            // bright as the difference, over a dim copy of the frame.
            uint8_t* out = &diff->rgb[p];
            if (beyond) {
                out[0] = 255;
                out[1] = out[2] = 0;
            } else {
                // A difference of 10 gives grey 40; over a channel of 200, dimmed to 50, the copy
                // wins and 50 is shown.
                const int grey = std::min(255, largest * 4);
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(std::max(grey, frame.rgb[p + c] / 4));
            }
        }
    }
    return result;
}

Verdict compareWithReference(const std::string& referenceDir, const std::string& diffDir,
                             const std::string& name, const Picture& frame) {
    Verdict verdict;
    Picture reference;
    std::string error;
    char line[256];
    if (!readPicture(referenceDir + "/" + name + ".vmf", reference, error)) {
        verdict.line = name + ": FAIL (" + error + ")";
        return verdict;
    }
    if (reference.width != frame.width || reference.height != frame.height) {
        std::snprintf(line, sizeof line, "%s: FAIL (the reference is %dx%d, the frame %dx%d)",
                      name.c_str(), reference.width, reference.height, frame.width, frame.height);
        verdict.line = line;
        return verdict;
    }
    Picture diff;
    const Difference d = compare(reference, frame, &diff);
    verdict.passed = d.beyond <= pixelAllowance;
    std::snprintf(line, sizeof line, "%-28s %7ld pixels beyond %d, largest difference %3d  %s",
                  name.c_str(), d.beyond, channelTolerance, d.largest,
                  verdict.passed ? "PASS" : "FAIL");
    verdict.line = line;
    // An empty diffDir turns the pictures off. A failed write skips the remaining ones and adds a
    // note to the line, but leaves the verdict as it was.
    if (!verdict.passed && !diffDir.empty()) {
        const std::string base = diffDir + "/" + name;
        if (!writeBmp(base + "-reference.bmp", reference) || !writeBmp(base + "-frame.bmp", frame) ||
            !writeBmp(base + "-diff.bmp", diff))
            verdict.line += " (cannot write the pictures to " + diffDir + ")";
    }
    return verdict;
}

}  // namespace check
