// The shared frame, drawn with dot3demo's scene.
#define SCENE_KEY_PICTURE "./data/keys1.bmp"
#include "support/scene_frame_tests.inc"
