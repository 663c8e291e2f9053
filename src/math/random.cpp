/*
 * One shared 32-bit linear congruential state. randomInt advances it with wrapping unsigned
 * arithmetic and returns 15 of its upper bits; every other draw is built from randomInt.
 */
#include "math/random.h"

namespace {

// Stays 1 until seedRandom is called.
uint32_t generatorState = 1;

} // namespace

void seedRandom(uint32_t seed) {
    generatorState = seed;
}

int randomInt() {
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

double randomUnit() {
    return randomInt() * (1.0 / kRandomMax);
}

void randomVector(Vector3& out) {
    const int r1 = randomInt();
    const int r2 = randomInt();
    const int r3 = randomInt();
    out = Vector3(static_cast<float>(2.0 * r2 / kRandomMax - 1.0),
                  static_cast<float>(2.0 * r1 / kRandomMax - 1.0),
                  static_cast<float>(r3 * 2.0 / kRandomMax - 1.0));
}
