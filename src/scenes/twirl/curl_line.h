// The twirl scene's curl: a chain of ever smaller half-circles in the y-z plane whose direction
// flips with every completed turn, grown point by point from local second 56 on.
#pragma once

#include "math/vector3.h"

#include <cstdint>
#include <vector>

constexpr int32_t kCurlMaxPoints = 4000;

struct CurlLine {
    double angle = 0.0;
    double speed = 1.8;
    double turn = 0.0; // angle of the current turn so far
    double radius = 20.0;
    double direction = 1.0;
    std::vector<Vector3> points;
    int32_t turns = 0; // completed turns

    // Back to the start: no points, radius 20, turning forward.
    void reset();
};

// One growth step. Draws turns + 1000 values, then grows unless the curl is finished (radius
// 0.5 or less, or 4000 points) or the step is not positive (a paused frame adds nothing); a
// growing step draws one more value to decide whether the turn is complete.
void advanceCurl(CurlLine& curl, double step);
