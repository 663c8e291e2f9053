// A square 2-D velocity field advanced with the velocity step of Stam's stable fluids, rendered
// as a grey RGB image of its speed. The water scene stirs its rim and shows the result.
//
// Cell (i, j), i the column and j the row, both 0 .. N + 1, sits at index i + (N + 2) * j; rows
// and columns 0 and N + 1 are the boundary.
#pragma once

#include <cstdint>
#include <vector>

struct FluidGrid {
    int32_t size = 0;           // N, inner cells per side
    std::vector<uint8_t> image; // N * N * 3 bytes, row by row
    std::vector<double> u, v;
    std::vector<double> uPrevious, vPrevious; // sources on entry to step, scratch inside it

    // Everything zero.
    void create(int32_t n);
    // i and j are each clamped to 0 .. N.
    void setVelocity(int32_t i, int32_t j, double uValue, double vValue);
    void step(double viscosity, double dt);
    // Grey level 255 * clamp(gain * speed, 0, 1) for array columns and rows 0 .. N - 1.
    void renderSpeed(double gain);
};
