// The record --json writes: one object a run, its layout in
// docs/velmora-bench-record.schema.json (schema_version 1).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "bench/velmora_bench/frame_stats.h"

namespace json {

// Turns a finished run into JSON text by joining strings, with no JSON library. The caller fills a
// Record with the facts common to the run and one SceneResult for each scene tried, and write
// walks them in order, passing strings through text and fractions through number. text brings its
// input to UTF-8 with utf8 before it escapes it. Nothing here opens a file: the caller gets one
// string back and stores it.
const int schemaVersion = 1;

// When error is set, write puts out only scene, lights and error, so the other fields may keep
// their defaults for a scene that failed.
struct SceneResult {
    std::string scene, size, error, cadence;
    int lights = 2;
    bool fullscreen = false;
    stats::Summary summary;
    int warmupFrames = 0;
    double passesPerFrame = 0;
    int intervalAsked = -1;  // -1: none asked, the driver's own
    bool intervalSet = false;
    int intervalShown = 0;
    int refreshHz = 0;
};

// tool holds the tool's version, since write puts the name in itself; version is the OpenGL
// version string.
struct Record {
    std::string tool, commandLine, display, vendor, renderer, version;
    bool software = false;
    int cpus = 0;
    std::vector<SceneResult> results;
};

#ifdef _WIN32
// Windows' messages and command line come in its ANSI code page, whichever
// that is; JSON is UTF-8. What cannot be read as the code page is left as '?'.
inline std::string utf8(const std::string& s) {
    const int length = static_cast<int>(s.size());
    // Each conversion is called twice, first for the length and then for the data. A length of 0
    // is skipped because the call treats it as an error; the empty string then comes back through
    // the fallback below.
    const int wide = length ? MultiByteToWideChar(CP_ACP, 0, s.data(), length, nullptr, 0) : 0;
    std::wstring w(static_cast<size_t>(wide > 0 ? wide : 0), L'\0');
    const int bytes =
        wide > 0 && MultiByteToWideChar(CP_ACP, 0, s.data(), length, &w[0], wide) == wide
            ? WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr)
            : 0;
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes <= 0 ||
        WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], bytes, nullptr, nullptr) != bytes) {
        // The fallback keeps the ASCII bytes and replaces each byte from 0x80 up, so the result is
        // valid UTF-8 in any case.
        out = s;
        for (char& c : out) {
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        }
    }
    return out;
}
#else
inline const std::string& utf8(const std::string& s) { return s; }
#endif

inline std::string text(const std::string& s) {
    std::string out = "\"";
    // The unsigned type matters: as signed chars, the bytes of UTF-8 sequences would be negative
    // and fall into the c < 0x20 branch.
    for (unsigned char c : utf8(s)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

inline std::string number(double v) {
    char out[40];
    std::snprintf(out, sizeof out, "%.4f", v);
    return out;
}

inline std::string write(const Record& r) {
    std::string o = "{\n";
    o += "  \"schema_version\": " + std::to_string(schemaVersion) + ",\n";
    o += "  \"tool\": " + text("velmora-bench") + ",\n";
    o += "  \"tool_version\": " + text(r.tool) + ",\n";
    o += "  \"command_line\": " + text(r.commandLine) + ",\n";
    o += "  \"cpu_count\": " + std::to_string(r.cpus) + ",\n";
    o += "  \"display\": " + text(r.display) + ",\n";
    o += "  \"renderer\": {\"vendor\": " + text(r.vendor) + ", \"renderer\": " + text(r.renderer) +
         ", \"version\": " + text(r.version) +
         ", \"software\": " + (r.software ? "true" : "false") + "},\n";
    o += "  \"results\": [";
    for (size_t i = 0; i < r.results.size(); ++i) {
        const SceneResult& s = r.results[i];
        // The comma goes before each object but the first, so none trails after the last, also
        // when a failed scene leaves the loop body early.
        o += i ? ",\n    {" : "\n    {";
        o += "\"scene\": " + text(s.scene) + ", \"lights\": " + std::to_string(s.lights);
        if (!s.error.empty()) {
            o += ", \"error\": " + text(s.error) + "}";
            continue;
        }
        o += ", \"size\": " + text(s.size) + ", \"fullscreen\": " + (s.fullscreen ? "true" : "false");
        o += ", \"frames\": " + std::to_string(s.summary.frames);
        o += ", \"warmup_frames\": " + std::to_string(s.warmupFrames);
        o += ", \"passes_per_frame\": " + number(s.passesPerFrame);
        o += ", \"mean_fps\": " + number(s.summary.meanFps);
        o += ", \"frame_time_ms\": {\"median\": " + number(s.summary.medianMs) +
             ", \"p95\": " + number(s.summary.p95Ms) + ", \"p99\": " + number(s.summary.p99Ms) +
             ", \"max\": " + number(s.summary.maxMs) + "}";
        o += ", \"low_1_percent_fps\": " + number(s.summary.lowFps);
        // A negative interval means none was asked for and is written as null, to keep it apart
        // from a real 0.
        o += ", \"swap_interval\": {\"asked\": " +
             (s.intervalAsked < 0 ? std::string("null") : std::to_string(s.intervalAsked)) +
             ", \"accepted\": " + (s.intervalSet ? "true" : "false") +
             ", \"shown\": " + std::to_string(s.intervalShown) +
             ", \"refresh_hz\": " + std::to_string(s.refreshHz) + ", \"shown_text\": " +
             text(s.cadence) + "}}";
    }
    o += "\n  ]\n}\n";
    return o;
}

}  // namespace json
