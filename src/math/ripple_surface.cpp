/*
 * Two height buffers take turns. drop writes into the current one. propagate writes the next step
 * into the other buffer from the current heights and that buffer's older values, then makes it
 * current. toGrey and shade read the current buffer into image, and dropDue paces drops against
 * dropClock.
 */
#include "math/ripple_surface.h"

#include "math/normal_shading.h"

#include <algorithm>
#include <cmath>

namespace {

// Stamp weights by radius: centre, +-1 along the axes, +-2 along the axes, +-3 along the axes,
// the four diagonals, and the eight (+-1, +-2) / (+-2, +-1) knight offsets.
struct StampWeights {
    double centre, axis1, axis2, axis3, diagonal, knight;
};

// Indexed by radius; row 0 is never used because drop rejects radius 0.
constexpr StampWeights kStamps[5] = {
    {0, 0, 0, 0, 0, 0},
    {1.0, 0, 0, 0, 0, 0},
    {1.0, 0.5, 0, 0, 0, 0},
    {1.0, 0.75, 0.4, 0, 0.45, 0},
    {1.0, 0.8, 0.5, 0.3, 0.65, 0.55},
};

// Truncates a 0..255 level into a byte. The clamps saturate out-of-range levels and send NaN to
// 0 (std::max(0.0, NaN) yields 0), and compile to branch-free min/max so the loops vectorise.
inline uint8_t levelToByte(double level) {
    return static_cast<uint8_t>(static_cast<int>(std::min(std::max(0.0, level), 255.0)));
}

} // namespace

RippleSurface::RippleSurface(uint32_t width, uint32_t height, double dropInterval)
    : width(width), height(height), dropInterval(dropInterval) {
    const size_t cells = static_cast<size_t>(width) * height;
    buffers[0].assign(cells, 0.0);
    buffers[1].assign(cells, 0.0);
    image.assign(cells * 3, 0);
}

void RippleSurface::drop(int32_t column, int32_t row, int32_t radius, double amount) {
    if (radius < 1 || radius > 4) {
        return;
    }
    const StampWeights& w = kStamps[radius];
    std::vector<double>& heights = buffers[current];
    const int64_t cells = static_cast<int64_t>(heights.size());
    // 64-bit, so a negative offset or column + row * width cannot overflow. Example: width 100,
    // column 99, row 2 gives centre 299, and put(1, 0) writes 300, which is column 0 of row 3.
    const int64_t centre = static_cast<int64_t>(column) + static_cast<int64_t>(row) * width;
    auto put = [&](int dc, int dr, double weight) {
        const int64_t index = centre + dc + static_cast<int64_t>(dr) * width;
        if (index >= 0 && index < cells) {
            // Assigns rather than adds, so a stamp overwrites whatever heights it covers.
            heights[index] = weight * amount;
        }
    };

    put(0, 0, w.centre);
    if (radius >= 2) {
        put(-1, 0, w.axis1);
        put(1, 0, w.axis1);
        put(0, -1, w.axis1);
        put(0, 1, w.axis1);
    }
    if (radius >= 3) {
        put(-2, 0, w.axis2);
        put(2, 0, w.axis2);
        put(0, -2, w.axis2);
        put(0, 2, w.axis2);
        for (int dr : {-1, 1}) {
            for (int dc : {-1, 1}) {
                put(dc, dr, w.diagonal);
            }
        }
    }
    if (radius >= 4) {
        put(-3, 0, w.axis3);
        put(3, 0, w.axis3);
        put(0, -3, w.axis3);
        put(0, 3, w.axis3);
        for (int a : {-1, 1}) {
            for (int b : {-2, 2}) {
                put(a, b, w.knight);
                put(b, a, w.knight);
            }
        }
    }
}

void RippleSurface::propagate(double damping) {
    const int c = current;
    std::vector<double>& a = buffers[c];
    const std::vector<double>& b = buffers[1 - c];
    // current flips even when the surface is too small to update.
    current = static_cast<uint8_t>(1 - c);
    if (width < 3 || height < 3) {
        return;
    }
    const size_t w = width;
    for (size_t r = 1; r + 1 < height; ++r) {
        const double* __restrict up = &b[(r - 1) * w];
        const double* __restrict mid = &b[r * w];
        const double* __restrict down = &b[(r + 1) * w];
        double* __restrict out = &a[r * w];
        for (size_t k = 1; k + 1 < w; ++k) {
            // out[k] still holds the height from two steps back before it is overwritten. Example:
            // four neighbours of 1, out[k] = 0 and damping 0.99 give (2 - 0) * 0.99 = 1.98.
            out[k] = ((up[k] + down[k] + mid[k - 1] + mid[k + 1]) * 0.5 - out[k]) * damping;
        }
    }
}

void RippleSurface::toGrey(double scale) {
    const std::vector<double>& h = buffers[current];
    for (size_t k = 0; k < h.size(); ++k) {
        // Example: scale 0.5 and height 1 give level 127.5, stored as 127; negative heights become
        // 0.
        const uint8_t level = levelToByte(255.0 * scale * h[k]);
        image[3 * k] = image[3 * k + 1] = image[3 * k + 2] = level;
    }
}

void RippleSurface::shade(double scale) {
    if (width < 5 || height < 5) {
        return;
    }
    const std::vector<double>& h = buffers[current];
    const size_t w = width;
    // Rows 2 .. height - 3, and columns 2 .. width - 3 in shadeNormalRow, keep every neighbour
    // read inside the buffer.
    for (size_t r = 2; r + 3 <= height; ++r) {
        shadeNormalRow(&h[(r - 1) * w], &h[r * w], &h[(r + 1) * w], &image[r * w * 3], 2, w - 2,
                       scale);
    }
}

bool RippleSurface::dropDue() {
    // After 5000 calls, the next call returns false and refills the budget. A loop that calls this
    // until it returns false therefore ends even when dropInterval is zero or negative and
    // dropClock never falls.
    if (dropBudget == 0) {
        dropBudget = 5000;
        return false;
    }
    --dropBudget;
    if (dropClock <= 0.0) {
        return false;
    }
    dropClock -= dropInterval;
    return true;
}
