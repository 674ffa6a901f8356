// The relief of room and mesh, drawn with phongdemo's scene.
#include "support/scene_relief_tests.inc"
