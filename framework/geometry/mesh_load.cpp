/*
 * Owns the global mesh and fills it through the OpenGL-free readers, ending the program with their
 * message when they return false.
 */
#include "framework/geometry/mesh_load.h"

#include <string>

#include "framework/geometry/mesh_files.h"
#include "framework/gl/gl_extensions.h"
#include "framework/gl/scene_steps.h"
#include "framework/resources/fatal_error.h"

Mesh mesh;

namespace {

[[noreturn]] void meshFailure(const std::string& message) { fatalError(message.c_str(), "[error]"); }

}  // namespace

void readCndFile(const char* path) {
    std::string message;
    // The strip fields and triangleIndices keep their earlier contents; loadMesh is what rebuilds
    // them.
    if (!readCndInto(path, mesh, message)) meshFailure(message);
}

void loadMesh(const char* base) {
    const WatchedStep watched(SceneStep::mesh);
    std::string message;
    if (!loadMeshFiles(base, mesh, message)) meshFailure(message);

    // Detection has to precede the lock, whose test reads glExtensions.
    initExtensions();
    // Locked once per load and never unlocked; the arrays are set per frame.
    if (glExtensions.hasEXTCompiledVertexArray && glExtensions.glLockArraysEXT) {
        glExtensions.glLockArraysEXT(0, GLsizei(mesh.vertexCount));
    }
}
