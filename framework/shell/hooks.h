// The two hooks each program defines for itself. The shared code calls them
// by name: the shell calls initScene on every new rendering context, the
// frame calls drawLitScene once a light. Declared with the shell, the lower
// of the two callers, so that no include inside framework/ points up.
#pragma once

// Returns with everything loaded or ends the process.
void initScene();

// One lighting pass for the light at lightPosition.
void drawLitScene();
