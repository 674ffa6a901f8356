// The relief of room and mesh, drawn with dot3demo's scene.
#include "support/scene_relief_tests.inc"
