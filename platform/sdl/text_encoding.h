// The program's texts are Windows-1252; SDL wants UTF-8.
#pragma once

#include <string>

namespace sdl_layer {

std::string windows1252ToUtf8(const char* text);

}  // namespace sdl_layer
