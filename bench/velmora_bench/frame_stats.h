// The statistics of a run's frame times, in milliseconds, each frame's time
// from the swap before it to its own swap.
#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace stats {

struct Summary {
    size_t frames = 0;
    double meanFps = 0, medianMs = 0, p95Ms = 0, p99Ms = 0, maxMs = 0;
    // 1000 over the mean time of the slowest 1 % of the frames (at least one).
    double lowFps = 0;
};

// The nearest-rank percentile: the smallest time that at least p % of the
// frames do not exceed.
inline double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t rank = size_t(std::ceil(p * double(sorted.size()) / 100.0));
    rank = std::min(std::max<size_t>(rank, 1), sorted.size());
    return sorted[rank - 1];
}

inline Summary summarise(std::vector<double> times) {
    Summary s;
    s.frames = times.size();
    if (times.empty()) return s;
    std::sort(times.begin(), times.end());
    const double total = std::accumulate(times.begin(), times.end(), 0.0);
    s.meanFps = total > 0 ? 1000.0 * double(times.size()) / total : 0;
    const size_t n = times.size();
    s.medianMs = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    s.p95Ms = percentile(times, 95);
    s.p99Ms = percentile(times, 99);
    s.maxMs = times.back();
    const size_t slowest = std::max<size_t>(1, n / 100);
    const double slowTotal = std::accumulate(times.end() - long(slowest), times.end(), 0.0);
    s.lowFps = slowTotal > 0 ? 1000.0 * double(slowest) / slowTotal : 0;
    return s;
}

// What the frame times show of the swap interval, against the display's
// refresh: frames held to the refresh come at a whole number of its periods
// (the median within 4 % of one, and no frame well below a period).
struct Cadence {
    int interval = 0;  // 0: not held to the refresh
    std::string text;
};

inline Cadence cadence(const Summary& s, const std::vector<double>& times, int refreshHz) {
    Cadence c;
    if (refreshHz <= 0 || s.frames < 4) {
        c.text = refreshHz <= 0 ? "unknown (the display gives no refresh rate)"
                                : "unknown (too few frames)";
        return c;
    }
    const double period = 1000.0 / refreshHz;
    const double k = std::round(s.medianMs / period);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double fastest = percentile(sorted, 5);
    char text[160];
    if (k >= 1 && std::fabs(s.medianMs - k * period) <= 0.04 * period && fastest >= 0.8 * period) {
        c.interval = int(k);
        std::snprintf(text, sizeof text, "%d (frames at %d x %.2f ms, the %d Hz refresh)",
                      c.interval, c.interval, period, refreshHz);
    } else {
        std::snprintf(text, sizeof text,
                      "0 (not held to the %d Hz refresh: median %.2f ms, 5 %% at %.2f ms or less)",
                      refreshHz, s.medianMs, fastest);
    }
    c.text = text;
    return c;
}

}  // namespace stats
