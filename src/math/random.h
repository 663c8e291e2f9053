// The process-wide linear congruential generator. Scenes reseed it at fixed points so a frame at
// a given time always looks the same; every draw anywhere advances the one shared state, so the
// order of draws inside a routine is part of what that routine does.
#pragma once

#include <cstdint>

#include "math/vector3.h"

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
// 0 .. 32767.
int randomInt();
// randomInt() / 32767, in [0, 1].
double randomUnit();
// Three draws; the first goes to y, the second to x, the third to z. Each in [-1, 1].
void randomVector(Vector3& out);
