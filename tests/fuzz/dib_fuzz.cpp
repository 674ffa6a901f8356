// Any bytes into the DIB decoder: it must answer with an image or a status,
// never read or write outside what it was given or allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/resources/dib_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A private copy of exactly the input's size, so that any read past its
    // end lands outside the allocation.
    unsigned char* bytes = new unsigned char[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    DibImage* image = nullptr;
    const DibStatus status = decodeDib(bytes, size, &image);
    if (status == DibStatus::ok) {
        if (image == nullptr || image->width <= 0 || image->height <= 0 || image->pixels == nullptr) {
            __builtin_trap();
        }
        // Touch the whole picture, so that a short allocation shows.
        const size_t count = size_t(image->width) * size_t(image->height) * 3;
        volatile unsigned sum = 0;
        for (size_t i = 0; i < count; i += 97) sum = sum + image->pixels[i];
        sum = sum + image->pixels[count - 1];
        freeDibImage(image);
    } else if (image != nullptr) {
        __builtin_trap();
    }
    delete[] bytes;
    return 0;
}
