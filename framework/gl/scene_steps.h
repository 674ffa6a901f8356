// The scene's shared steps, as a harness that drives the scene from outside
// sees them (the frame benchmark times the start-up ones and hands work to
// the driver around a draw): the same kind of seam as the frame's clock, set
// by the harness, and nothing but a test of a null pointer in the programs.
#pragma once

enum class SceneStep {
    fixedState,  // setFixedSceneState, the first of both scenes' start-up
    keyOverlay,
    extensions,
    map,      // Texture::loadBmp
    picture,  // loadDibImage
    mesh,
    gpuProgram,  // a vertex or fragment program loaded
    roomDraw,    // drawRoom, in every pass
    meshDraw,    // drawMesh, reported once done
};

// Called as a step begins (done false) and as it ends (done true); a step
// that ends the process reports no end.
using StepWatch = void (*)(SceneStep step, bool done);
extern StepWatch stepWatch;

inline void reportStep(SceneStep step, bool done) {
    if (stepWatch) stepWatch(step, done);
}

// A start-up step reported around the scope it is made in.
class WatchedStep {
public:
    explicit WatchedStep(SceneStep step) : step_(step) { reportStep(step_, false); }
    ~WatchedStep() { reportStep(step_, true); }
    WatchedStep(const WatchedStep&) = delete;
    WatchedStep& operator=(const WatchedStep&) = delete;

private:
    SceneStep step_;
};
