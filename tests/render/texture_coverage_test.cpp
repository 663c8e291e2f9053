// Texture coverage: outside each polygon no linearly filtered sample exceeds its threshold, and
// the polygons stay tight around what is bright.
#include "render/texture_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Texels {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;

    Texels(int32_t w, int32_t h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* t = &rgb[3 * (size_t(y) * size_t(width) + size_t(x))];
        t[0] = r;
        t[1] = g;
        t[2] = b;
    }
    int peak(int32_t x, int32_t y) const {
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        const uint8_t* t = &rgb[3 * (size_t(y) * size_t(width) + size_t(x))];
        return std::max({t[0], t[1], t[2]});
    }
    // The brightest channel of a bilinear sample at texel coordinates (u, v), wrapping.
    double sample(double u, double v) const {
        const double x = u - 0.5;
        const double y = v - 0.5;
        const int32_t x0 = static_cast<int32_t>(std::floor(x));
        const int32_t y0 = static_cast<int32_t>(std::floor(y));
        const double fx = x - x0;
        const double fy = y - y0;
        double best = 0.0;
        // Each channel filters on its own; the peak over channels of the filtered values is at
        // most the filtered peak, so this bounds every channel.
        best = (1 - fx) * (1 - fy) * peak(x0, y0) + fx * (1 - fy) * peak(x0 + 1, y0) +
               (1 - fx) * fy * peak(x0, y0 + 1) + fx * fy * peak(x0 + 1, y0 + 1);
        return best;
    }
};

bool inside(const CoveragePolygon& p, double u, double v) {
    for (int32_t i = 0; i < p.corners; ++i) {
        const int32_t j = (i + 1) % p.corners;
        const double cross = (p.u[j] - p.u[i]) * (v - p.v[i]) - (p.v[j] - p.v[i]) * (u - p.u[i]);
        if (cross < 0.0) {
            return false;
        }
    }
    return p.corners >= 3;
}

double area(const CoveragePolygon& p) {
    double twice = 0.0;
    for (int32_t i = 0; i < p.corners; ++i) {
        const int32_t j = (i + 1) % p.corners;
        twice += p.u[i] * p.v[j] - p.u[j] * p.v[i];
    }
    return 0.5 * twice;
}

// A soft blob off centre with faint speckles around it, like a cloud sprite.
Texels cloudLike() {
    Texels t(64, 48);
    uint32_t seed = 7;
    for (int32_t y = 0; y < t.height; ++y) {
        for (int32_t x = 0; x < t.width; ++x) {
            const double dx = (x - 26.0) / 14.0;
            const double dy = (y - 22.0) / 10.0;
            const double g = 220.0 * std::exp(-(dx * dx + dy * dy) * 2.0);
            seed = seed * 1664525u + 1013904223u;
            const int speckle = (seed >> 24) % 4; // 0 .. 3 everywhere
            const int value = std::min(255, static_cast<int>(g) + speckle);
            t.set(x, y, static_cast<uint8_t>(value), static_cast<uint8_t>(value / 2),
                  static_cast<uint8_t>(value / 3));
        }
    }
    return t;
}

TEST(TextureCoverage, NoSampleOutsideAPolygonExceedsItsThreshold) {
    Texels bright(16, 16);
    bright.set(0, 7, 200, 0, 0);  // on the left edge: its samples wrap to the right edge
    bright.set(9, 15, 0, 0, 90);  // on the top edge: wraps to the bottom
    bright.set(15, 0, 0, 40, 0);  // in a corner
    bright.set(6, 6, 12, 12, 12); // faint, inside
    const Texels cases[] = {cloudLike(), bright};
    for (const Texels& t : cases) {
        const TextureCoverage coverage = measureCoverage(t.rgb.data(), t.width, t.height);
        for (int32_t level = 0; level < kCoverageLevels; ++level) {
            SCOPED_TRACE("threshold " + std::to_string(kCoverageThresholds[level]));
            const CoveragePolygon& p = coverage.levels[level];
            int outside = 0;
            for (int32_t j = 0; j <= 4 * t.height; ++j) {
                for (int32_t i = 0; i <= 4 * t.width; ++i) {
                    const double u = i / 4.0;
                    const double v = j / 4.0;
                    if (!inside(p, u / t.width, v / t.height)) {
                        ++outside;
                        ASSERT_LE(t.sample(u, v), kCoverageThresholds[level] + 1e-9)
                            << "at texel coordinates " << u << ", " << v;
                    }
                }
            }
            if (kCoverageThresholds[level] >= 3 && &t == &cases[0]) {
                EXPECT_GT(outside, 0) << "the blob's dark surroundings are left out";
            }
        }
    }
}

TEST(TextureCoverage, PolygonsHugWhatIsBright) {
    // One texel of value 50 in the middle of a black texture: its samples reach half a texel
    // around it and the next texel's centre, a 2 x 2 texel square.
    Texels t(32, 32);
    t.set(10, 20, 50, 20, 0);
    const TextureCoverage coverage = measureCoverage(t.rgb.data(), t.width, t.height);
    for (int32_t level = 0; level < kCoverageLevels; ++level) {
        SCOPED_TRACE("threshold " + std::to_string(kCoverageThresholds[level]));
        const CoveragePolygon& p = coverage.levels[level];
        if (kCoverageThresholds[level] >= 50) {
            EXPECT_EQ(p.corners, 0) << "nothing above the threshold: nothing to draw";
            continue;
        }
        EXPECT_NEAR(area(p) * 32 * 32, 4.0, 0.05);
        EXPECT_TRUE(inside(p, 11.0 / 32, 21.0 / 32));
        EXPECT_FALSE(inside(p, 8.9 / 32, 21.0 / 32));
    }

    Texels black(8, 8);
    const TextureCoverage none = measureCoverage(black.rgb.data(), 8, 8);
    EXPECT_EQ(none.levels[0].corners, 0);

    // The cloud's polygons shrink as the threshold rises.
    const Texels cloud = cloudLike();
    const TextureCoverage c = measureCoverage(cloud.rgb.data(), cloud.width, cloud.height);
    EXPECT_NEAR(area(c.levels[0]), 1.0, 1e-6) << "speckles everywhere";
    EXPECT_LT(area(c.levels[4]), 0.6); // above 4: the blob alone
    for (int32_t level = 5; level < kCoverageLevels; ++level) {
        EXPECT_LE(area(c.levels[level]), area(c.levels[level - 1]) + 1e-9);
    }
}

TEST(TextureCoverage, TheLimitPicksTheHighestThresholdWithinIt) {
    const Texels cloud = cloudLike();
    const TextureCoverage c = measureCoverage(cloud.rgb.data(), cloud.width, cloud.height);
    const struct {
        int32_t limit;
        int32_t threshold;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {5, 4}, {7, 6}, {127, 96}, {128, 128}, {1000, 128}};
    for (const auto& k : cases) {
        const CoveragePolygon& p = coverageWithin(c, k.limit);
        const auto level =
            std::find(std::begin(kCoverageThresholds), std::end(kCoverageThresholds), k.threshold) -
            std::begin(kCoverageThresholds);
        EXPECT_EQ(&p, &c.levels[level]) << "limit " << k.limit;
    }
}

} // namespace
