#include "math/fluid_grid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSweeps = 20;

enum Boundary { kScalar = 0, kHorizontal = 1, kVertical = 2 };

// Views the arrays of one grid with its (N + 2)-wide indexing.
struct Field {
    int n;
    int at(int i, int j) const { return i + (n + 2) * j; }
};

// One Gauss-Seidel sweep over the inner cells in the order columns outer, rows inner. Two columns
// are walked together, the second one row behind the first: cell (i + 1, j - 1) reads (i, j - 1)
// after and (i + 1, j) before their own updates, exactly as in the plain order, so the results
// are identical while two dependency chains overlap.
template <typename Update> void sweepColumnsThenRows(int n, Update update) {
    int i = 1;
    for (; i + 1 <= n; i += 2) {
        update(i, 1);
        for (int j = 2; j <= n; ++j) {
            update(i, j);
            update(i + 1, j - 1);
        }
        update(i + 1, n);
    }
    for (; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            update(i, j);
        }
    }
}

void applyBoundary(const Field& g, int kind, std::vector<double>& x) {
    const int n = g.n;
    for (int k = 1; k <= n; ++k) {
        x[g.at(0, k)] = kind == kHorizontal ? -x[g.at(1, k)] : x[g.at(1, k)];
        x[g.at(n + 1, k)] = kind == kHorizontal ? -x[g.at(n, k)] : x[g.at(n, k)];
        x[g.at(k, 0)] = kind == kVertical ? -x[g.at(k, 1)] : x[g.at(k, 1)];
        x[g.at(k, n + 1)] = kind == kVertical ? -x[g.at(k, n)] : x[g.at(k, n)];
    }
    x[g.at(0, 0)] = 0.5 * (x[g.at(1, 0)] + x[g.at(0, 1)]);
    x[g.at(0, n + 1)] = 0.5 * (x[g.at(1, n + 1)] + x[g.at(0, n)]);
    x[g.at(n + 1, 0)] = 0.5 * (x[g.at(n, 0)] + x[g.at(n + 1, 1)]);
    x[g.at(n + 1, n + 1)] = 0.5 * (x[g.at(n, n + 1)] + x[g.at(n + 1, n)]);
}

// Diffuses u into uTarget and v into vTarget. The two fields never meet, so they are swept in
// the same loop: the result is the same as diffusing u and then v, but the two dependency chains
// of the Gauss-Seidel updates overlap.
void diffusePair(const Field& g, std::vector<double>& uTarget, const std::vector<double>& uSource,
                 std::vector<double>& vTarget, const std::vector<double>& vSource, double viscosity,
                 double dt) {
    const int n = g.n;
    const double a = dt * viscosity * n * n;
    const double denominator = 1.0 + 4.0 * a;
    double* __restrict ut = uTarget.data();
    double* __restrict vt = vTarget.data();
    const double* __restrict us = uSource.data();
    const double* __restrict vs = vSource.data();
    const int stride = n + 2;
    auto update = [&](int i, int j) {
        const int c = g.at(i, j);
        ut[c] =
            (us[c] + a * (ut[c - 1] + ut[c + 1] + ut[c - stride] + ut[c + stride])) / denominator;
        vt[c] =
            (vs[c] + a * (vt[c - 1] + vt[c + 1] + vt[c - stride] + vt[c + stride])) / denominator;
    };
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        sweepColumnsThenRows(n, update);
        applyBoundary(g, kHorizontal, uTarget);
        applyBoundary(g, kVertical, vTarget);
    }
}

// Removes the divergent part of (x, y), using p and d as scratch.
void project(const Field& g, std::vector<double>& x, std::vector<double>& y, std::vector<double>& p,
             std::vector<double>& d) {
    const int n = g.n;
    const double h = 1.0 / n;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            d[g.at(i, j)] =
                -0.5 * h *
                (x[g.at(i + 1, j)] - x[g.at(i - 1, j)] + y[g.at(i, j + 1)] - y[g.at(i, j - 1)]);
            p[g.at(i, j)] = 0.0;
        }
    }
    applyBoundary(g, kScalar, d);
    applyBoundary(g, kScalar, p);
    double* __restrict pp = p.data();
    const double* __restrict dd = d.data();
    const int stride = n + 2;
    auto update = [&](int i, int j) {
        const int c = g.at(i, j);
        pp[c] = (dd[c] + pp[c - 1] + pp[c + 1] + pp[c - stride] + pp[c + stride]) / 4.0;
    };
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        sweepColumnsThenRows(n, update);
        applyBoundary(g, kScalar, p);
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            x[g.at(i, j)] -= 0.5 * n * (p[g.at(i + 1, j)] - p[g.at(i - 1, j)]);
            y[g.at(i, j)] -= 0.5 * n * (p[g.at(i, j + 1)] - p[g.at(i, j - 1)]);
        }
    }
    applyBoundary(g, kHorizontal, x);
    applyBoundary(g, kVertical, y);
}

// Clamps a back-traced coordinate into the grid. NaN (from a NaN velocity) is pulled in too, so
// the index derived from it always stays inside the arrays.
double clampTrace(double p, double hi) {
    if (!(p >= 0.5)) {
        return 0.5;
    }
    return p > hi ? hi : p;
}

void advect(const Field& g, int kind, std::vector<double>& target,
            const std::vector<double>& source, const std::vector<double>& x,
            const std::vector<double>& y, double dt) {
    const int n = g.n;
    const double d0 = dt * n;
    const double hi = n + 0.5;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const double px = clampTrace(i - d0 * x[g.at(i, j)], hi);
            const double py = clampTrace(j - d0 * y[g.at(i, j)], hi);
            const int i0 = static_cast<int>(px), i1 = i0 + 1;
            const int j0 = static_cast<int>(py), j1 = j0 + 1;
            const double s1 = px - i0, s0 = 1.0 - s1;
            const double t1 = py - j0, t0 = 1.0 - t1;
            target[g.at(i, j)] = s0 * (t0 * source[g.at(i0, j0)] + t1 * source[g.at(i0, j1)]) +
                                 s1 * (t0 * source[g.at(i1, j0)] + t1 * source[g.at(i1, j1)]);
        }
    }
    applyBoundary(g, kind, target);
}

uint8_t greyLevel(double q) {
    if (!(q > 0.0)) {
        return 0;
    }
    if (q > 1.0) {
        q = 1.0;
    }
    return static_cast<uint8_t>(255.0 * q);
}

} // namespace

void FluidGrid::create(int32_t n) {
    size = std::max(n, 0);
    const size_t cells = static_cast<size_t>(size + 2) * (size + 2);
    u.assign(cells, 0.0);
    v.assign(cells, 0.0);
    uPrevious.assign(cells, 0.0);
    vPrevious.assign(cells, 0.0);
    image.assign(static_cast<size_t>(size) * size * 3, 0);
}

void FluidGrid::setVelocity(int32_t i, int32_t j, double uValue, double vValue) {
    if (u.empty()) {
        return;
    }
    const Field g{size};
    const int index = g.at(std::max(0, std::min(i, size)), std::max(0, std::min(j, size)));
    u[index] = uValue;
    v[index] = vValue;
}

void FluidGrid::step(double viscosity, double dt) {
    if (size < 1) {
        return;
    }
    const Field g{size};
    for (size_t k = 0; k < u.size(); ++k) {
        u[k] += dt * uPrevious[k];
        v[k] += dt * vPrevious[k];
    }
    diffusePair(g, uPrevious, u, vPrevious, v, viscosity, dt);
    project(g, uPrevious, vPrevious, u, v);
    advect(g, kHorizontal, u, uPrevious, uPrevious, vPrevious, dt);
    advect(g, kVertical, v, vPrevious, uPrevious, vPrevious, dt);
    project(g, u, v, uPrevious, vPrevious);
}

void FluidGrid::renderSpeed(double gain) {
    const Field g{size};
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const double uc = u[g.at(c, r)], vc = v[g.at(c, r)];
            const uint8_t level = greyLevel(gain * std::sqrt(uc * uc + vc * vc));
            uint8_t* pixel = &image[(static_cast<size_t>(r) * size + c) * 3];
            pixel[0] = pixel[1] = pixel[2] = level;
        }
    }
}
