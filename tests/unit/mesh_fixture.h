// Mesh files for the loader tests, built field by field in a folder of the
// test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/scratch_folder.h"

namespace fs = std::filesystem;

// Bytes of the two file formats, built field by field.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) data.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    Bytes& u16(uint32_t v) {
        data.push_back(uint8_t(v));
        data.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Bytes& vertex(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    Bytes& triangle(uint32_t a, uint32_t b, uint32_t c) { return u32(a).u32(b).u32(c); }
    Bytes& cut(size_t n) {
        data.resize(data.size() - n);
        return *this;
    }
};

// Three vertices, one triangle: the smallest well-formed .cnd.
inline Bytes smallCnd() {
    return Bytes().u32(3).u32(1).vertex(0, 0, 0).vertex(2, 0, 0).vertex(0, 2, 0).triangle(0, 1, 2);
}

// A folder of its own per test, removed afterwards.
class MeshFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        setenv("VELMORA_MESSAGE_BOXES", "stderr", 1);
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.data.size()));
        return path.string();
    }
    std::string base(const std::string& name = "m") const { return (dir / name).string(); }

    ScratchFolder scratch;
    const fs::path dir = scratch.path();
};
