// The two hooks each program defines for itself, and the shared frame.
#pragma once

// Called on every new rendering context; returns with everything loaded or
// ends the process.
void initScene();

// One lighting pass for the light at lightPosition.
void drawLitScene();

// One complete frame into the back buffer.
void renderFrame();
