// A whole file's bytes, for tests and benchmarks; empty when it cannot be read.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<unsigned char> readAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}
