// velmora-bench's frame statistics and its reference-frame format, without
// a display: the figures of small, hand-checked runs and pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/velmora_bench/frame_check.h"
#include "bench/velmora_bench/frame_stats.h"
#include "support/scratch_folder.h"

namespace {

// Frame times in milliseconds, in any order, and the figures expected of them; lowFps is the rate
// over the slowest 1 % of frames.
struct StatsCase {
    std::vector<double> times;
    double meanFps, median, p95, p99, max, lowFps;
};

TEST(VelmoraBenchStats, FiguresOfSmallRuns) {
    // 100 frames of 10 ms but one of 50 ms: the slowest 1 % is that frame.
    std::vector<double> oneSlow(99, 10.0);
    // The total is 99 * 10 + 50 = 1040 ms, so the mean rate is 100000 / 1040, about 96.2 frames a
    // second.
    oneSlow.push_back(50.0);
    // 200 frames: 198 of 5 ms, then 20 and 30 ms, the slowest 1 % both.
    std::vector<double> twoSlow(198, 5.0);
    twoSlow.push_back(20.0);
    // 198 * 5 + 20 + 30 is 1040 ms again, now for 200 frames. The slowest two average 25 ms, hence
    // a lowFps of 40.
    twoSlow.push_back(30.0);
    // An even count takes the mean of the middle two as median, 2.5 in the first case. The
    // percentiles are frame times from the run: the 99th of 100 sorted frames is still 10 ms, so
    // the one slow frame shows only in max and lowFps. Four frames are too few for a whole 1 %,
    // and the slowest one stands for it: 1000 / 4 = 250.
    const StatsCase cases[] = {
        {{4, 1, 3, 2}, 400.0, 2.5, 4, 4, 4, 250.0},
        {{10, 10, 10}, 100.0, 10, 10, 10, 10, 100.0},
        {oneSlow, 100000.0 / 1040.0, 10, 10, 10, 50, 20.0},
        {twoSlow, 200000.0 / 1040.0, 5, 5, 5, 30, 40.0},
    };
    for (const StatsCase& c : cases) {
        const stats::Summary s = stats::summarise(c.times);
        EXPECT_EQ(s.frames, c.times.size());
        EXPECT_NEAR(s.meanFps, c.meanFps, 1e-9);
        EXPECT_DOUBLE_EQ(s.medianMs, c.median);
        EXPECT_DOUBLE_EQ(s.p95Ms, c.p95);
        EXPECT_DOUBLE_EQ(s.p99Ms, c.p99);
        EXPECT_DOUBLE_EQ(s.maxMs, c.max);
        EXPECT_NEAR(s.lowFps, c.lowFps, 1e-9);
    }
}

TEST(VelmoraBenchStats, CadenceAgainstTheRefresh) {
    struct Case {
        std::vector<double> times;
        int hz;
        int interval;
    };
    // At 60 Hz a refresh lasts about 16.7 ms, so frames of 33.3 ms are held for two. Interval 0
    // means no steady cadence, which is also the answer when the refresh rate is 0.
    const Case cases[] = {
        {{16.6, 16.7, 16.8, 16.6, 16.7, 16.7}, 60, 1},
        {{33.3, 33.4, 33.2, 33.3, 33.4}, 60, 2},
        {{7.1, 7.0, 7.3, 6.9, 7.2}, 60, 0},
        // A median on the period, but frames far quicker than it: not held.
        {{16.7, 16.7, 16.7, 2.0, 2.0, 16.7, 16.7}, 60, 0},
        {{16.7, 16.7, 16.7, 16.7}, 0, 0},
    };
    for (const Case& c : cases) {
        const stats::Summary s = stats::summarise(c.times);
        // Needs the times besides the summary, as the median alone cannot show the two quick
        // frames of the fourth case.
        EXPECT_EQ(stats::cadence(s, c.times, c.hz).interval, c.interval) << c.times[0];
    }
}

// Even rows are one colour throughout; odd rows change at every pixel up to x = 200 and then take
// that same colour.
check::Picture stripes(int width, int height) {
    check::Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Runs, single pixels and runs longer than one count byte holds.
            const bool run = y % 2 == 0 || x > 200;
            // The cast wraps at 256, so x = 37 gives 259 and stores 3; neighbouring pixels still
            // differ.
            p.rgb.push_back(uint8_t(run ? 40 : x * 7));
            p.rgb.push_back(uint8_t(run ? 50 : x * 3 + y));
            p.rgb.push_back(uint8_t(run ? 60 : y));
        }
    return p;
}

TEST(VelmoraBenchPictures, ReferenceFormatRoundTrip) {
    ScratchFolder folder;
    // At this width an odd row ends in 132 equal pixels, and the next row goes on in the same
    // colour, so a run can reach across rows.
    const check::Picture picture = stripes(333, 7);
    const std::string path = folder.path() + "/frame.vmf";
    ASSERT_TRUE(check::writePicture(path, picture));
    check::Picture back;
    std::string error;
    ASSERT_TRUE(check::readPicture(path, back, error)) << error;
    EXPECT_EQ(back.width, 333);
    EXPECT_EQ(back.height, 7);
    EXPECT_EQ(back.rgb, picture.rgb);
}

TEST(VelmoraBenchPictures, DamagedReferencesAreRefused) {
    ScratchFolder folder;
    const std::string path = folder.path() + "/frame.vmf";
    ASSERT_TRUE(check::writePicture(path, stripes(64, 4)));
    // The bytes of a good file, from which the damaged ones are cut and patched.
    std::string whole;
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) whole.append(buffer, n);
        std::fclose(f);
    }
    // Opening with "wb" empties the file first, so nothing of the previous case remains.
    auto writeAs = [&](const std::string& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // The first eight bytes are the magic, then width and height as two bytes each, low byte
    // first. The explicit lengths keep the zero bytes, at which a plain literal would end. The
    // frame has 64 * 4 = 256 pixels, which the last case's runs exceed.
    const std::string cases[] = {
        "",                                          // empty
        "VMF2" + whole.substr(4),                    // another magic
        whole.substr(0, 4) + std::string("\0\0\4\0", 4) + whole.substr(8),  // zero width
        whole.substr(0, 4) + std::string("\xff\xff\4\0", 4) + whole.substr(8),  // too wide
        whole.substr(0, whole.size() - 5),           // cut short
        whole.substr(0, 8) + std::string("\x7f\1\2\3", 4),  // literal pixels past the file
        whole.substr(0, 8) + std::string("\xff\1\2\3\xff\1\2\3\xff\1\2\3", 12),  // runs past the frame
    };
    for (const std::string& bytes : cases) {
        writeAs(bytes);
        // Picture and message are new for each case, so an earlier message cannot satisfy the
        // check below.
        check::Picture back;
        std::string error;
        EXPECT_FALSE(check::readPicture(path, back, error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(VelmoraBenchPictures, DifferencesBeyondTheTolerance) {
    check::Picture reference = stripes(10, 10);
    check::Picture frame = reference;
    // One pixel just within, one just beyond, one far beyond.
    frame.rgb[0] = uint8_t(frame.rgb[0] + check::channelTolerance);
    frame.rgb[4] = uint8_t(frame.rgb[4] + check::channelTolerance + 1);
    frame.rgb[8] = 255;
    check::Picture diff;
    const check::Difference d = check::compare(reference, frame, &diff);
    // A difference equal to the tolerance does not count, which leaves two pixels.
    EXPECT_EQ(d.beyond, 2);
    // The third pixel's blue went from 60 to 255.
    EXPECT_EQ(d.largest, 195);
    // The second pixel, beyond the tolerance, is marked with full red and no green; the first,
    // within it, is not.
    EXPECT_EQ(diff.rgb[3], 255);
    EXPECT_EQ(diff.rgb[4], 0);
    EXPECT_NE(diff.rgb[0], 255);
}

}  // namespace
