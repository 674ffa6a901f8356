// Whole files, for tests and benchmarks.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The file's bytes, or nothing when it cannot be opened.
inline std::optional<std::string> readFileText(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The file's bytes; empty when it cannot be read.
inline std::vector<unsigned char> readAll(const std::string& path) {
    const std::optional<std::string> text = readFileText(path);
    return text ? std::vector<unsigned char>(text->begin(), text->end()) : std::vector<unsigned char>();
}
