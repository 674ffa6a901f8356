// What a scene process tells velmora-bench on its standard output: one
// "@key value" line a fact, the value to the end of the line. Any other
// line (the scene's own messages) is passed on as it came.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace protocol {

inline std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

inline void put(const char* key, const std::string& value) {
    std::string line = value;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("@%s %s\n", key, line.c_str());
    std::fflush(stdout);
}

// Frame times in milliseconds, microsecond steps, on one line.
inline void putTimes(const std::vector<double>& times) {
    std::string line;
    char item[32];
    for (double t : times) {
        std::snprintf(item, sizeof item, line.empty() ? "%.4f" : " %.4f", t);
        line += item;
    }
    put("times", line);
}

struct Reply {
    std::multimap<std::string, std::string> facts;
    std::string messages;  // everything that was no fact
    std::string get(const std::string& key) const {
        auto found = facts.find(key);
        return found == facts.end() ? std::string() : found->second;
    }
};

inline Reply parse(const std::string& output) {
    Reply reply;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '@') {
            const size_t space = line.find(' ');
            const std::string key = line.substr(1, space == std::string::npos ? std::string::npos
                                                                              : space - 1);
            reply.facts.emplace(key, space == std::string::npos ? "" : line.substr(space + 1));
        } else if (!line.empty()) {
            reply.messages += line + "\n";
        }
        at = end + 1;
    }
    return reply;
}

inline std::vector<double> parseTimes(const std::string& line) {
    std::vector<double> times;
    const char* p = line.c_str();
    char* end = nullptr;
    for (;;) {
        const double value = std::strtod(p, &end);
        if (end == p) break;
        times.push_back(value);
        p = end;
    }
    return times;
}

}  // namespace protocol
