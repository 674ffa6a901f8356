// The shared frame, drawn with phongdemo's scene.
#define SCENE_KEY_PICTURE "./data/keys2.bmp"
#include "support/scene_frame_tests.inc"
