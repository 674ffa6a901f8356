// The shared per-frame drawing: camera, lights, markers and overlay around
// the program's lighting pass. renderFrame is declared in scene_hooks.h.
#pragma once

#include <cstdint>

#include "framework/geometry/vector3.h"
#include "platform/win32.h"

extern int32_t secondLightOn;
extern Vector3 lightPosition;
extern Vector3 eyePosition;

// The millisecond clock the frame reads, GetTickCount unless a test sets it.
using FrameClock = DWORD(WINAPI*)();
extern FrameClock frameClock;

void drawLightMarker(Vector3 position);
