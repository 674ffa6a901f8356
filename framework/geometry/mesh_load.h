// The program's one mesh, loaded for the current rendering context.
#pragma once

#include "framework/geometry/mesh.h"

extern Mesh mesh;

// Loads "<base>.cnd" and, if present, "<base>.strip" into mesh, runs the
// extension detection again and locks the vertex arrays where the driver
// offers compiled vertex arrays. A missing or damaged file ends the program
// with a message naming it.
void loadMesh(const char* base);
// Reads a .cnd file into mesh and prepares it (also fitted to the view).
void readCndFile(const char* path);
