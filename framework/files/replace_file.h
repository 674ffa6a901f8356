// A file put in place whole or not at all.
#pragma once

#include <string>

// Puts content in place of whatever path names (a link is replaced, not
// followed), whole or not at all: it is written to a new file beside path
// that then takes its place. Where the file system allows it that file has
// no name until it is whole, so a process killed while writing leaves
// nothing behind; elsewhere it is named path.<host>.<process id>.<n>.new,
// and a later run on the same host removes such files of its processes
// that have ended (temporary_files.h). Where the folder allows no new file,
// or no file there may be removed again (append-only), the regular file
// already at path, if it may be written, is rewritten in place, with room
// for all of content reserved before its first byte is written (never a
// link, FIFO or device). A file size limit ends no write here in a signal.
// False, with path left as it was as far as the file system allows, when
// anything failed, or when path is a file its owner made read-only.
bool replaceFile(const char* path, const std::string& content);
