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
// run, velmora-bench's frame check) sets its own.
using FrameClock = DWORD(WINAPI*)();
extern FrameClock frameClock;

// The lighting pass the frame runs once a light: the program's drawLitScene,
// unless a harness that drives the scene from outside (velmora-bench, the
// frame benchmark) puts its own around it, as it sets the clock.
using LitPass = void (*)();
extern LitPass litPass;

void drawLightMarker(Vector3 position);
