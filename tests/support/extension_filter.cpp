#include "support/extension_filter.h"

#include <cstring>
#include <string>

#include "framework/gl/gl_api.h"
#include "framework/gl/gl_extensions.h"

namespace {

std::string hiddenName;
// glGetString's answer stays valid until the next call; so does this one.
std::string filtered;

// The string without the whole, space-separated name; a longer name that
// begins with it stays.
std::string withoutName(const char* extensions, const std::string& name) {
    std::string result;
    const char* p = extensions;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length > 0 && std::string(p, length) != name) {
            if (!result.empty()) result += ' ';
            result.append(p, length);
        }
        p += length;
        while (*p == ' ') ++p;
    }
    // Mesa ends the string with a space; keep the form.
    if (!result.empty() && extensions[0] && extensions[std::strlen(extensions) - 1] == ' ') {
        result += ' ';
    }
    return result;
}

const GLubyte* WINAPI filteredStrings(GLenum name) {
    const GLubyte* answer = glGetString(name);
    if (name != GL_EXTENSIONS || answer == nullptr) return answer;
    filtered = withoutName(reinterpret_cast<const char*>(answer), hiddenName);
    return reinterpret_cast<const GLubyte*>(filtered.c_str());
}

}  // namespace

void hideExtension(const char* name) {
    hiddenName = name ? name : "";
    driverStrings = hiddenName.empty() ? glGetString : filteredStrings;
}
