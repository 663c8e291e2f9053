/*
 * Checks two grid simulations against hand-traced numbers and against plain code written out
 * below. FluidGrid's velocity step is held bit for bit to PlainFluid, which adds sources,
 * diffuses, projects, advects and projects again on arrays of (n + 2) squared cells with a
 * one-cell border. Other FluidGrid tests check its border rules, its speed image and that a NaN
 * velocity does not stop a step. RippleSurface tests cover drop stamps by radius, two-buffer
 * propagation, grey and normal-map bytes (the latter against a Sobel definition), and the clock
 * and budget that pace drops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/fluid_grid.h"
#include "math/ripple_surface.h"

namespace {

// Flat index of column i, row j in an array with a one-cell border, so each row holds n + 2
// values: cell(16, 1, 1) = 1 + 18 = 19.
int cell(int n, int i, int j) {
    return i + (n + 2) * j;
}

// Sum over interior cells of the squared central-difference divergence, without the -0.5 * h
// factor that project applies; the tests only compare it before and after a step.
double divergenceEnergy(const FluidGrid& g) {
    const int n = g.size;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const double d = g.u[cell(n, i + 1, j)] - g.u[cell(n, i - 1, j)] +
                             g.v[cell(n, i, j + 1)] - g.v[cell(n, i, j - 1)];
            sum += d * d;
        }
    }
    return sum;
}

TEST(FluidGridStep, ZeroTimeStepStillProjects) {
    FluidGrid g;
    g.create(16);
    EXPECT_EQ(g.u.size(), 18u * 18u);
    EXPECT_EQ(g.image.size(), 16u * 16u * 3u);
    // Two neighbouring cells with different y-velocities give nonzero divergence, so a projection
    // has something to remove.
    g.setVelocity(8, 8, 1.0, 0.0);
    g.setVelocity(9, 8, 1.0, 0.5);
    const double before = divergenceEnergy(g);
    const std::vector<double> u0 = g.u;
    // In the plain step below, dt = 0 turns the source add, the diffusion (a = 0) and the
    // advection (no back-trace) into copies, so only the projections can change u.
    g.step(0.0, 0.0);
    EXPECT_NE(g.u, u0);
    EXPECT_LT(divergenceEnergy(g), 0.5 * before);
}

TEST(FluidGridStep, BoundaryRulesHoldAfterAStep) {
    FluidGrid g;
    const int n = 12;
    g.create(n);
    for (int k = 1; k <= n; ++k) {
        g.setVelocity(1, k, 0.8, 0.3);
        g.setVelocity(k, n, -0.2, 0.9);
    }
    g.uPrevious[cell(n, 6, 6)] = 5.0; // a source, added as dt * source
    g.step(0.0001, 0.1);
    // The x-velocity is mirrored with a sign flip across the left and right borders and copied
    // across the bottom and top; the y-velocity is the other way round; corners average their two
    // border neighbours.
    for (int k = 1; k <= n; ++k) {
        EXPECT_DOUBLE_EQ(g.u[cell(n, 0, k)], -g.u[cell(n, 1, k)]);
        EXPECT_DOUBLE_EQ(g.u[cell(n, k, 0)], g.u[cell(n, k, 1)]);
        EXPECT_DOUBLE_EQ(g.v[cell(n, k, n + 1)], -g.v[cell(n, k, n)]);
        EXPECT_DOUBLE_EQ(g.v[cell(n, n + 1, k)], g.v[cell(n, n, k)]);
    }
    EXPECT_DOUBLE_EQ(g.u[cell(n, 0, 0)], 0.5 * (g.u[cell(n, 1, 0)] + g.u[cell(n, 0, 1)]));
    EXPECT_DOUBLE_EQ(g.v[cell(n, n + 1, n + 1)],
                     0.5 * (g.v[cell(n, n, n + 1)] + g.v[cell(n, n + 1, n)]));
    for (double x : g.u) {
        ASSERT_TRUE(std::isfinite(x));
    }
}

// The test has no expectation: it passes if step returns with a NaN x-velocity and a 1e300
// y-velocity in one cell.
TEST(FluidGridStep, NonFiniteVelocityStaysInsideTheArrays) {
    FluidGrid g;
    g.create(8);
    g.setVelocity(4, 4, std::nan(""), 1e300);
    g.step(0.0, 0.1); // back-traced coordinates are clamped even when NaN
}

// The velocity step written plainly, one array at a time in the documented order, to hold the
// interleaved sweeps of FluidGrid to exactly the same numbers.
struct PlainFluid {
    // Interior cells per side; every array holds (n + 2) squared values.
    int n;
    std::vector<double> u, v, u0, v0;
    double& at(std::vector<double>& x, int i, int j) { return x[cell(n, i, j)]; }

    // b = 1 negates across the left and right borders, b = 2 across the bottom and top, and any
    // other b (0 for pressure and divergence) copies.
    void boundary(int b, std::vector<double>& x) {
        for (int k = 1; k <= n; ++k) {
            at(x, 0, k) = b == 1 ? -at(x, 1, k) : at(x, 1, k);
            at(x, n + 1, k) = b == 1 ? -at(x, n, k) : at(x, n, k);
            at(x, k, 0) = b == 2 ? -at(x, k, 1) : at(x, k, 1);
            at(x, k, n + 1) = b == 2 ? -at(x, k, n) : at(x, k, n);
        }
        // Corners are set last because each averages two border cells written by the loop above.
        at(x, 0, 0) = 0.5 * (at(x, 1, 0) + at(x, 0, 1));
        at(x, 0, n + 1) = 0.5 * (at(x, 1, n + 1) + at(x, 0, n));
        at(x, n + 1, 0) = 0.5 * (at(x, n, 0) + at(x, n + 1, 1));
        at(x, n + 1, n + 1) = 0.5 * (at(x, n, n + 1) + at(x, n + 1, n));
    }
    void diffuse(int b, std::vector<double>& x, std::vector<double>& x0, double visc, double dt) {
        // Implicit diffusion by 20 in-place Gauss-Seidel sweeps that read neighbours already
        // updated in the same sweep; for n = 8, dt = 0.05, visc = 0.002, a = 0.05 * 0.002 * 64 =
        // 0.0064.
        const double a = dt * visc * n * n;
        for (int s = 0; s < 20; ++s) {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    at(x, i, j) = (at(x0, i, j) + a * (at(x, i - 1, j) + at(x, i + 1, j) +
                                                       at(x, i, j - 1) + at(x, i, j + 1))) /
                                  (1 + 4 * a);
                }
            }
            // Refreshed after every sweep, so the next sweep's edge cells read current border
            // values.
            boundary(b, x);
        }
    }
    // x and y are the velocities; p and d are only scratch for pressure and divergence, so callers
    // pass arrays whose contents are no longer needed.
    void project(std::vector<double>& x, std::vector<double>& y, std::vector<double>& p,
                 std::vector<double>& d) {
        const double h = 1.0 / n;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                // Divergence times -0.5 * h; p starts at zero as the solver's first guess.
                at(d, i, j) =
                    -0.5 * h *
                    (at(x, i + 1, j) - at(x, i - 1, j) + at(y, i, j + 1) - at(y, i, j - 1));
                at(p, i, j) = 0;
            }
        }
        boundary(0, d);
        boundary(0, p);
        // Twenty Gauss-Seidel sweeps towards 4p minus the four neighbours equal to d.
        for (int s = 0; s < 20; ++s) {
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    at(p, i, j) = (at(d, i, j) + at(p, i - 1, j) + at(p, i + 1, j) +
                                   at(p, i, j - 1) + at(p, i, j + 1)) /
                                  4;
                }
            }
            boundary(0, p);
        }
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                // Subtracts the central-difference pressure gradient (p[i+1] - p[i-1]) / (2h),
                // written as 0.5 * n times the difference.
                at(x, i, j) -= 0.5 * n * (at(p, i + 1, j) - at(p, i - 1, j));
                at(y, i, j) -= 0.5 * n * (at(p, i, j + 1) - at(p, i, j - 1));
            }
        }
        // x holds x-velocities and y holds y-velocities, hence border types 1 and 2.
        boundary(1, x);
        boundary(2, y);
    }
    void advect(int b, std::vector<double>& d, std::vector<double>& d0, std::vector<double>& x,
                std::vector<double>& y, double dt) {
        // Each cell traces back dt * n cells per unit velocity and samples d0 bilinearly there:
        // for n = 8, dt = 0.05 and u = 1 at i = 3, px = 3 - 0.4 = 2.6, so i0 = 2, s1 = 0.6, s0 =
        // 0.4.
        const double d0t = dt * n;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                // The clamp to [0.5, n + 0.5] keeps i0 and i0 + 1 within 0 .. n + 1; at px = n +
                // 0.5, i0 = n.
                double px = std::min(std::max(i - d0t * at(x, i, j), 0.5), n + 0.5);
                double py = std::min(std::max(j - d0t * at(y, i, j), 0.5), n + 0.5);
                const int i0 = int(px), j0 = int(py);
                const double s1 = px - i0, s0 = 1 - s1, t1 = py - j0, t0 = 1 - t1;
                at(d, i, j) = s0 * (t0 * at(d0, i0, j0) + t1 * at(d0, i0, j0 + 1)) +
                              s1 * (t0 * at(d0, i0 + 1, j0) + t1 * at(d0, i0 + 1, j0 + 1));
            }
        }
        boundary(b, d);
    }
    void step(double visc, double dt) {
        for (size_t k = 0; k < u.size(); ++k) {
            u[k] += dt * u0[k];
            v[k] += dt * v0[k];
        }
        // Order matters: after the sources, u and v diffuse into u0 and v0, which are projected
        // with u and v as scratch, then advected back into u and v along the projected u0 and v0,
        // and projected again with u0 and v0 as scratch.
        diffuse(1, u0, u, visc, dt);
        diffuse(2, v0, v, visc, dt);
        project(u0, v0, u, v);
        advect(1, u, u0, u0, v0, dt);
        // v is advected after u yet still along u0 and v0, which advecting u leaves unchanged.
        advect(2, v, v0, u0, v0, dt);
        // Afterwards u0 holds the pressure and v0 the divergence of this projection, and the
        // comparison test checks those too.
        project(u, v, u0, v0);
    }
};

TEST(FluidGridStep, MatchesThePlainVelocityStepExactly) {
    for (int n : {7, 8}) { // odd and even column counts
        FluidGrid grid;
        grid.create(n);
        // Velocities along column 1 and row n - 1, plus one source per component, make every stage
        // change values.
        for (int k = 1; k <= n; ++k) {
            grid.setVelocity(1, k, 0.0, 0.4 * (k % 3) - 0.3);
            grid.setVelocity(k, n - 1, 0.7, -0.2 * k);
        }
        grid.uPrevious[cell(n, 3, 4)] = 2.0;
        grid.vPrevious[cell(n, 5, 2)] = -1.5;
        // Aggregate initialisation copies the grid's four arrays in member order n, u, v, u0, v0.
        PlainFluid plain{n, grid.u, grid.v, grid.uPrevious, grid.vPrevious};
        for (int frame = 0; frame < 3; ++frame) {
            grid.step(0.002, 0.05);
            plain.step(0.002, 0.05);
        }
        // Vector equality demands every double be identical after three steps, not merely close,
        // scratch arrays included.
        EXPECT_EQ(grid.u, plain.u) << n;
        EXPECT_EQ(grid.v, plain.v) << n;
        EXPECT_EQ(grid.uPrevious, plain.u0) << n;
        EXPECT_EQ(grid.vPrevious, plain.v0) << n;
    }
}

TEST(FluidGridRender, SpeedToGreyAndIndexClamps) {
    FluidGrid g;
    const int n = 4;
    g.create(n);
    g.setVelocity(-3, 50, 0.0, 2.0); // clamped to (0, N): outside the image, which stops at N - 1
    g.setVelocity(0, 0, 1.2, 1.6);   // speed 2 at array cell (0, 0) -> pixel (0, 0)
    g.setVelocity(2, 1, 0.3, 0.4);   // speed 0.5 at pixel (2, 1)
    EXPECT_EQ(g.v[cell(n, 0, n)], 2.0);
    // At scale 1, speed 0.5 gives 0.5 * 255 = 127.5, stored as 127, and speed 2 would exceed 255
    // and clamps; all three channels get the same grey.
    g.renderSpeed(1.0);
    // Pixel (c, r) starts at byte (r * n + c) * 3, its red channel.
    auto pixel = [&](int c, int r) { return g.image[(r * n + c) * 3]; };
    EXPECT_EQ(pixel(0, 0), 255);
    EXPECT_EQ(pixel(2, 1), 127);
    EXPECT_EQ(g.image[(1 * n + 2) * 3 + 1], 127);
    EXPECT_EQ(g.image[(1 * n + 2) * 3 + 2], 127);
    EXPECT_EQ(pixel(3, 3), 0);
    // A negative scale makes every value negative, which clamps to 0.
    g.renderSpeed(-1.0);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST(RippleDrop, StampsAssignWeightsByRadius) {
    struct Offset {
        int dc, dr;
        double weight;
    };
    // Offsets around the drop with the weight that multiplies its strength: radius 4 covers 25
    // cells, 3 covers 13, 2 covers 5, and 1 only the centre.
    const std::vector<Offset> r4 = {
        {0, 0, 1.0},    {1, 0, 0.8},    {-1, 0, 0.8},  {0, 1, 0.8},   {0, -1, 0.8},
        {2, 0, 0.5},    {-2, 0, 0.5},   {0, 2, 0.5},   {0, -2, 0.5},  {3, 0, 0.3},
        {-3, 0, 0.3},   {0, 3, 0.3},    {0, -3, 0.3},  {1, 1, 0.65},  {-1, 1, 0.65},
        {1, -1, 0.65},  {-1, -1, 0.65}, {1, 2, 0.55},  {-1, 2, 0.55}, {1, -2, 0.55},
        {-1, -2, 0.55}, {2, 1, 0.55},   {-2, 1, 0.55}, {2, -1, 0.55}, {-2, -1, 0.55}};
    const std::vector<Offset> r3 = {{0, 0, 1.0},   {1, 0, 0.75}, {-1, 0, 0.75}, {0, 1, 0.75},
                                    {0, -1, 0.75}, {2, 0, 0.4},  {-2, 0, 0.4},  {0, 2, 0.4},
                                    {0, -2, 0.4},  {1, 1, 0.45}, {-1, 1, 0.45}, {1, -1, 0.45},
                                    {-1, -1, 0.45}};
    const std::vector<Offset> r2 = {
        {0, 0, 1.0}, {1, 0, 0.5}, {-1, 0, 0.5}, {0, 1, 0.5}, {0, -1, 0.5}};
    const std::vector<Offset> r1 = {{0, 0, 1.0}};
    const std::vector<Offset>* stamps[] = {&r1, &r2, &r3, &r4};
    for (int radius = 1; radius <= 4; ++radius) {
        RippleSurface s(9, 9, 0.1);
        // The fill of 10 shows that drop assigns weight * strength instead of adding: radius 3,
        // offset (2, 0) becomes 0.4 * -2 = -0.8, and cells off the stamp keep 10.
        std::fill(s.buffers[0].begin(), s.buffers[0].end(), 10.0);
        s.drop(4, 4, radius, -2.0);
        std::vector<double> expected(81, 10.0);
        for (const Offset& o : *stamps[radius - 1]) {
            expected[(4 + o.dc) + (4 + o.dr) * 9] = o.weight * -2.0;
        }
        EXPECT_EQ(s.buffers[0], expected) << "radius " << radius;
    }
    // Radius 5 and radius 0 leave a zero buffer unchanged, so only radii 1 to 4 stamp anything.
    RippleSurface s(9, 9, 0.1);
    s.drop(4, 4, 5, 1.0);
    s.drop(4, 4, 0, 1.0);
    EXPECT_EQ(s.buffers[0], std::vector<double>(81, 0.0));
}

TEST(RippleDrop, StampsNearTheEdgeWrapRowsAndStopAtTheBuffer) {
    RippleSurface s(8, 8, 0.1);
    s.drop(7, 2, 2, 1.0); // column + 1 continues at column 0 of the next row
    // Offset (1, 0) from column 7, row 2 is flat index 23 + 1 = 24, column 0 of row 3, with
    // radius-2 weight 0.5.
    EXPECT_EQ(s.buffers[0][0 + 3 * 8], 0.5);
    s.drop(7, 7, 4, 1.0); // most of the stamp lies past the buffer's end: skipped
    s.drop(0, 0, 4, 1.0); // and before its start
    s.drop(-100, 500, 4, 1.0);
    // Only stamp cells whose flat index falls outside the buffer are left out; the centres at 63
    // and 0 are still written with weight 1.
    EXPECT_EQ(s.buffers[0][7 + 7 * 8], 1.0);
    EXPECT_EQ(s.buffers[0][0], 1.0);
}

TEST(RipplePropagate, TwoBufferWave) {
    RippleSurface s(7, 6, 0.1);
    const double damping = 0.9;
    // Radius 1 puts a single 1.0 at index 3 + 2 * 7 = 17.
    s.drop(3, 2, 1, 1.0);
    s.propagate(damping);
    EXPECT_EQ(s.current, 1);
    // After one call the newly current buffer 1 is still all zero.
    EXPECT_EQ(s.buffers[s.current], std::vector<double>(42, 0.0));
    s.propagate(damping);
    EXPECT_EQ(s.current, 0);
    // After the second call buffer 0 holds only -0.9 at the drop, while buffer 1 holds -0.9 / 2 *
    // 0.9 = -0.405 on the drop's four neighbours and 0 at the drop itself.
    std::vector<double> expected(42, 0.0);
    expected[3 + 2 * 7] = -damping;
    EXPECT_EQ(s.buffers[s.current], expected);
    // The other buffer holds the spreading ring, and borders stay untouched.
    const std::vector<double>& other = s.buffers[1];
    EXPECT_DOUBLE_EQ(other[2 + 2 * 7], -0.5 * damping * damping);
    EXPECT_DOUBLE_EQ(other[3 + 1 * 7], -0.5 * damping * damping);
    EXPECT_EQ(other[3 + 2 * 7], 0.0);

    // With one or two rows, propagate flips current but changes neither buffer.
    for (uint32_t h : {1u, 2u}) {
        RippleSurface flat(6, h, 0.1);
        flat.drop(2, 0, 1, 1.0);
        const auto before = flat.buffers[0];
        flat.propagate(0.9);
        EXPECT_EQ(flat.current, 1);
        EXPECT_EQ(flat.buffers[0], before);
        EXPECT_EQ(flat.buffers[1], std::vector<double>(6 * h, 0.0));
    }
}

TEST(RippleRender, GreyClampsAndShadeNormals) {
    RippleSurface s(8, 7, 0.1);
    s.buffers[0][0] = -0.3;
    s.buffers[0][1] = 0.5; // 1/scale = 0.5
    s.buffers[0][2] = 9.0;
    s.buffers[0][3] = 0.25;
    // At scale 2, -0.3 clamps to 0, 0.5 * 2 = 1 gives 255, 9 clamps to 255, and 0.25 * 2 * 255 =
    // 127.5 is truncated to 127 in every channel.
    s.toGrey(2.0);
    EXPECT_EQ(s.image[0], 0);
    EXPECT_EQ(s.image[3], 255);
    EXPECT_EQ(s.image[6], 255);
    EXPECT_EQ(s.image[9], 127);
    EXPECT_EQ(s.image[10], 127);

    RippleSurface flat(8, 7, 0.1);
    // Prefilled with 7 to show which pixels shade writes: a zero surface gives normal (0, 0, 1),
    // bytes (127, 127, 255), only at rows 2 to 4 and columns 2 to 5 here, leaving a two-pixel
    // frame at 7.
    std::fill(flat.image.begin(), flat.image.end(), 7);
    flat.shade(1.0);
    for (uint32_t r = 0; r < 7; ++r) {
        for (uint32_t k = 0; k < 8; ++k) {
            const uint8_t* px = &flat.image[(r * 8 + k) * 3];
            const bool inner = r >= 2 && r <= 4 && k >= 2 && k <= 5;
            EXPECT_EQ(px[0], inner ? 127 : 7) << r << "," << k;
            EXPECT_EQ(px[1], inner ? 127 : 7);
            EXPECT_EQ(px[2], inner ? 255 : 7);
        }
    }

    // Heights rising along the columns tilt the normal towards -x.
    RippleSurface slope(8, 7, 0.1);
    for (uint32_t r = 0; r < 7; ++r) {
        for (uint32_t k = 0; k < 8; ++k) {
            slope.buffers[0][r * 8 + k] = k;
        }
    }
    slope.shade(8.0); // gx = -8, gy = 0: n = (-1, 0, 1) / sqrt(2)
    const uint8_t* px = &slope.image[(3 * 8 + 3) * 3];
    // (1 - 0.7071) * 127.5 = 37.3 and (1 + 0.7071) * 127.5 = 217.6 truncate to 37 and 217; a zero
    // y component gives 127.5, stored as 127.
    EXPECT_EQ(px[0], 37);
    EXPECT_EQ(px[1], 127);
    EXPECT_EQ(px[2], 217);
    slope.shade(0.0); // flat and zero scale would be 0/0: stays a defined byte
}

// Reference normal shading written straight from the definition, to hold the vectorised row
// kernel to the same bytes (odd widths exercise its scalar tail).
void expectShadeMatchesDefinition(uint32_t width, uint32_t height, double scale, uint32_t seed) {
    RippleSurface s(width, height, 0.1);
    uint32_t state = seed;
    for (double& h : s.buffers[0]) {
        // state >> 8 fits in 24 bits, so the int stays non-negative, and the height spans -1000 /
        // 700 to 1000 / 700, about plus or minus 1.43.
        state = state * 1664525u + 1013904223u;
        h = (static_cast<int>(state >> 8) % 2001 - 1000) / 700.0;
    }
    s.shade(scale);
    const std::vector<double>& h = s.buffers[0];
    auto at = [&](uint32_t r, uint32_t k) { return h[r * width + k]; };
    // The same interior that shade writes, r from 2 to height - 3 and k from 2 to width - 3; for 6
    // x 6 that is four pixels.
    for (uint32_t r = 2; r + 3 <= height; ++r) {
        for (uint32_t k = 2; k + 3 <= width; ++k) {
            // Negated Sobel gradients, so heights rising with k or with r tilt the normal towards
            // -x or -y.
            const double gx = -((at(r - 1, k + 1) + 2.0 * at(r, k + 1) + at(r + 1, k + 1)) -
                                (at(r - 1, k - 1) + 2.0 * at(r, k - 1) + at(r + 1, k - 1)));
            const double gy = -((at(r + 1, k - 1) + 2.0 * at(r + 1, k) + at(r + 1, k + 1)) -
                                (at(r - 1, k - 1) + 2.0 * at(r - 1, k) + at(r - 1, k + 1)));
            const double len = std::sqrt(gx * gx + gy * gy + scale * scale);
            const double n[3] = {gx / len, gy / len, scale / len};
            for (int c = 0; c < 3; ++c) {
                // Each component maps from [-1, 1] to a byte by (n + 1) * 0.5 * 255 and
                // truncation; ASSERT_EQ ends this helper at the first mismatch.
                ASSERT_EQ(s.image[(r * width + k) * 3 + c], int((n[c] + 1.0) * 0.5 * 255.0))
                    << "pixel " << k << "," << r << " channel " << c << " width " << width;
            }
        }
    }
}

TEST(RippleRender, ShadeMatchesDefinitionOnRoughSurfaces) {
    expectShadeMatchesDefinition(37, 9, 0.4, 1);
    expectShadeMatchesDefinition(64, 12, 3.0, 2);
    expectShadeMatchesDefinition(6, 6, 1.0, 3);
}

TEST(RippleDropDue, ConsumesIntervalsAndBudget) {
    RippleSurface s(4, 4, 0.03);
    // With interval 0.03, each due drop takes 0.03 from dropClock: 0.05 becomes 0.02, then -0.01,
    // after which nothing is due until the clock rises to 0.03.
    s.dropClock = 0.05;
    EXPECT_TRUE(s.dropDue());
    EXPECT_NEAR(s.dropClock, 0.02, 1e-12);
    EXPECT_TRUE(s.dropDue());
    EXPECT_NEAR(s.dropClock, -0.01, 1e-12);
    EXPECT_FALSE(s.dropDue());
    s.dropClock += 0.04;
    EXPECT_TRUE(s.dropDue());

    // Budget 1 still allows this drop and falls to 0; the next call reports none and refills to
    // 5000, and the clock ends at 1.0 - 0.03 = 0.97, so only one interval was taken across both
    // calls.
    s.dropBudget = 1;
    s.dropClock = 1.0;
    EXPECT_TRUE(s.dropDue()); // budget 1 -> 0, still reports
    EXPECT_EQ(s.dropBudget, 0);
    EXPECT_FALSE(s.dropDue()); // exhausted: refilled, no drop
    EXPECT_EQ(s.dropBudget, 5000);
    EXPECT_NEAR(s.dropClock, 0.97, 1e-12);
}

} // namespace
