// The shared per-frame drawing: camera, lights, markers and overlay around
// the program's lighting pass.
#pragma once

#include <cstdint>

#include "framework/geometry/vector3.h"
#include "platform/win32.h"

extern int32_t secondLightOn;
extern Vector3 lightPosition;
extern Vector3 eyePosition;

// The millisecond clock the frame reads: GetTickCount, unless a harness that
// needs repeatable frames (the GL tests, the frame benchmark, the endurance
// run) sets its own.
using FrameClock = DWORD(WINAPI*)();
extern FrameClock frameClock;

void drawLightMarker(Vector3 position);
