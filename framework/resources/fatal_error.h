// Ends the process after telling the user why: for failures the scene
// cannot live with (a missing extension, a refused or unreadable program,
// a damaged mesh). The shell's teardown does not run.
#pragma once

// A box without owner, OK only and no icon; exit code 1 once it is closed.
[[noreturn]] void fatalError(const char* text, const char* caption);
