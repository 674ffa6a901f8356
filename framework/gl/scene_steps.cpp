/*
 * Holds the step hook, null until a harness sets it.
 */
#include "framework/gl/scene_steps.h"

StepWatch stepWatch = nullptr;
