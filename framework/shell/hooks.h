// Every function and name the shared code calls or reads by name, and each
// program (or the frame above the shell) brings. Declared with the shell,
// the lowest of their callers, so that no include inside framework/ points
// up.
//
// hook               defined by                       called by
// initScene          phongdemo/phong_scene.cpp,       shell/app_window.cpp, on every
//                    dot3demo/dot3_scene.cpp          new rendering context
// drawLitScene       phongdemo/phong_scene.cpp,       scene/frame.cpp, once a light,
//                    dot3demo/dot3_scene.cpp          through litPass
// renderFrame        scene/frame.cpp                  shell/main_loop.cpp (drawFrame),
//                                                     once a frame
// vertexProgramPath  phongdemo/phong_programs.cpp,    resources/gpu_program.cpp
//                    dot3demo/dot3_programs.cpp       (loadVertexProgram)
//
// Stand-ins: tests/support/stub_scene.cpp for GL tests that link no program,
// tests/fakes/fake_script.cpp for the shell tests (initScene, renderFrame).
// Harnesses reach the scene only through the seams below, never the linker.
//
// State that one file sets and another acts on, and why it stays global:
//
// global             declared in          set by                  read by
// keys               shell/main_loop.h    the window procedure;   the main loop; the frame
//                                         the frame clears L      (L, the second light)
// lightPosition,     scene/frame.h        scene/frame.cpp         drawLitScene
// eyePosition
// secondLightOn      scene/frame.h        scene/frame.cpp (L)     scene/frame.cpp, tests
// flushAfterRoom     geometry/room.h      the frame benchmark,    drawRoom
//                                         GL tests (off, on)
// frameClock         scene/frame.h        GL tests, benchmark,    scene/frame.cpp
//                                         endurance harness,
//                                         velmora-bench
// litPass            scene/frame.h        velmora-bench,          scene/frame.cpp
//                                         the frame benchmark
// stepWatch          gl/scene_steps.h     the frame benchmark     the scene's shared
//                                                                 steps (reportStep)
// driverStrings      gl/gl_extensions.h   the scene GL tests      gl/gl_extensions.cpp
//                                         (a hidden extension)    (initExtensions)
//
// keys: the window procedure's signature is Windows' own, so what it sees
// reaches the loop and the frame only as state: one program-wide table that
// renderFrame, which takes no arguments, reads and clears. lightPosition,
// eyePosition: they cross the program's drawLitScene (the pass's
// parameters), and drawLitScene and drawRoom take no arguments; both
// programs, the stand-ins and the frame benchmark's passes share those
// signatures too. flushAfterRoom, frameClock, litPass, stepWatch and
// driverStrings: a harness changes them without the program knowing,
// through the same argument-less drawRoom and renderFrame.
#pragma once

// Returns with everything loaded or ends the process.
void initScene();

// One lighting pass for the light at lightPosition, seen from eyePosition.
void drawLitScene();

// One complete frame into the back buffer, which drawFrame asks for.
void renderFrame();

// The vertex program file the shared loader reads.
extern const char* const vertexProgramPath;
