// Arbitrary bytes as a program file: readTextFile must hand back exactly
// what a Windows text-mode read would, NUL-terminated, within its buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "framework/resources/text_file.h"

namespace {

// What a text-mode read gives, worked out the slow way.
std::string expectedText(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') {
            continue;
        }
        text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = "/tmp/program-text-fuzz-" + std::to_string(getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    TextFileError error = TextFileError::none;
    char* text = readTextFile(path.c_str(), &error);
    if (!text) {
        std::abort();  // every file of fuzzer size is readable
    }
    const std::string expected = expectedText(data, size);
    // The buffer ends right after the text: any read past it trips ASan.
    if (std::memcmp(text, expected.data(), expected.size()) != 0 ||
        text[expected.size()] != '\0') {
        std::abort();
    }
    // The driver is handed the text up to its first NUL.
    if (std::strlen(text) != std::strlen(expected.c_str())) {
        std::abort();
    }
    std::free(text);
    return 0;
}
