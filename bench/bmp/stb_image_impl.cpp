// The one translation unit that holds stb_image's code: BMP only, as that
// is all it is compared on.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>
