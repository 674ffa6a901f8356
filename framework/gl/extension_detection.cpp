/*
 * Turns a driver's answers into a filled record. runExtensionDetection gathers the strings, writes
 * them to the report and passes the last two to detectExtensions, which expands the extension
 * table into one fetch or test after another. The driver is reached through the ExtensionDriver
 * callbacks and, for the WGL string, through the entry point fetched first.
 */
#include "framework/gl/extension_detection.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/files/replace_file.h"

namespace {

template <typename Entry>
void fetchEntry(Entry& slot, const char* name, const ExtensionDriver& driver) {
    // Stored even when null, so a set flag alone does not prove that its entry points were found.
    slot = reinterpret_cast<Entry>(driver.getProcAddress(name, driver.user));
}

// A test with two texts needs both.
bool testPasses(const char* string, const char* text, const char* secondText) {
    return containsText(string, text) && (!secondText || containsText(string, secondText));
}

}  // namespace

bool containsText(const char* extensionString, const char* text) {
    return extensionString != nullptr && std::strstr(extensionString, text) != nullptr;
}

bool writeExtensionReport(const char* path, const char* const* strings, int count) {
    // Whole before it is written, so that an earlier report is kept or
    // replaced at once.
    std::string content;
    for (int i = 0; i < count; ++i) {
        if (strings[i]) content += strings[i];
    }
    return replaceFile(path, content);
}

void detectExtensions(GLExtensions& record, const char* glExtensionString,
                      const char* wglExtensionString, const ExtensionDriver& driver) {
    // The table writes its strings as bare gl and wgl, so these two locals must keep those names.
    const char* gl = glExtensionString;
    const char* wgl = wglExtensionString;

#define VELMORA_FETCH_ENTRY(type, name) fetchEntry(record.name, #name, driver);
#define VELMORA_RUN_TEST(string, text, secondText, flag, entries) \
    if (testPasses(string, text, secondText)) {                    \
        record.flag = true;                                        \
        entries                                                    \
    }
// The unit count is read only when both texts are found; otherwise maxTextureUnits keeps its
// earlier value.
#define VELMORA_RUN_UNIT_TEST(string, text, secondText, entries)                      \
    if (testPasses(string, text, secondText)) {                                        \
        driver.getInteger(GL_MAX_TEXTURE_UNITS_ARB, &record.maxTextureUnits, driver.user); \
        entries                                                                        \
    }
    VELMORA_UNTESTED_ENTRY_POINTS(VELMORA_FETCH_ENTRY)
    VELMORA_EXTENSION_TESTS(VELMORA_RUN_TEST, VELMORA_RUN_UNIT_TEST, VELMORA_FETCH_ENTRY)
#undef VELMORA_RUN_UNIT_TEST
#undef VELMORA_RUN_TEST
#undef VELMORA_FETCH_ENTRY
}

void runExtensionDetection(GLExtensions& record, const ExtensionDriver& driver,
                           const char* reportPath) {
    // Must come before the strings are gathered, since the fifth is asked for through this
    // pointer.
    fetchEntry(record.wglGetExtensionsStringARB, "wglGetExtensionsStringARB", driver);

    // Slots 3 and 4 are read again below as the GL and WGL extension strings, and the order here
    // is the report's.
    const char* strings[5] = {
        driver.getString(GL_VENDOR, driver.user),
        driver.getString(GL_VERSION, driver.user),
        driver.getString(GL_RENDERER, driver.user),
        driver.getString(GL_EXTENSIONS, driver.user),
        nullptr,
    };
    // Without the entry point slot 4 stays null: the report skips it and the tests on the wgl
    // string fail.
    if (record.wglGetExtensionsStringARB) {
        strings[4] = record.wglGetExtensionsStringARB(driver.getCurrentDC(driver.user));
    }

    // Detection does not depend on the report: a file that cannot be
    // written is passed over.
    writeExtensionReport(reportPath, strings, 5);

    detectExtensions(record, strings[3], strings[4], driver);
}

