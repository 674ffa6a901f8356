// The picture loader: the pure reader's result, and a message box for the
// user where it fails.
#pragma once

#include "framework/resources/dib_image.h"

// readDibFile, with a message box (caption "Error", OK only, owned by the
// window with the keyboard focus) for any failure; null on failure.
DibImage* loadDibImage(const char* path);

// The box loadDibImage shows for a failure, for a caller that refuses a
// picture the loader took.
void showDibFailure(DibStatus status, const char* path);
