// Extension detection as a plain function of what the driver answers, so
// that it runs against scripted answers as well as against a real context.
#pragma once

#include "framework/gl/gl_extensions.h"

typedef void (*ExtensionProc)();

// What detection asks of the driver; user is handed back to every call.
struct ExtensionDriver {
    ExtensionProc (*getProcAddress)(const char* name, void* user);
    const char* (*getString)(GLenum name, void* user);
    void (*getInteger)(GLenum name, GLint* value, void* user);
    HDC (*getCurrentDC)(void* user);
    void* user;
};

// Plain substring search; a missing string contains nothing.
bool containsText(const char* extensionString, const char* text);

// Replaces the report at path with the given strings back to back, skipping
// missing ones; in a folder that may not be written, a regular report that
// may be is rewritten in place. False, with path left as it was, when the
// report cannot be written (a folder there, a read-only report, a folder
// that may not be written without a writable report in it).
bool writeExtensionReport(const char* path, const char* const* strings, int count);

// Fetches the entry points that need no test, then runs the extension tests
// on the two strings in their fixed order. Only sets flags, never clears.
void detectExtensions(GLExtensions& record, const char* glExtensionString,
                      const char* wglExtensionString, const ExtensionDriver& driver);

// The whole detection: the WGL string's entry point, the four GL strings,
// the WGL string, the report at reportPath, then detectExtensions.
void runExtensionDetection(GLExtensions& record, const ExtensionDriver& driver,
                           const char* reportPath);
