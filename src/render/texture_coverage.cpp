/*
 * Measures where a texture's texels rise above each of a fixed set of brightness thresholds and
 * reduces that to one convex polygon in texture coordinates per level. measureCoverage finds each
 * row's first and last texel above each level, turns that run into the box that linear filtering
 * lets it reach, wrapped round the edges, and cuts the texture rectangle down around all the
 * boxes. measureTextureCoverage reads a slot's texture back and stores the result; textureCoverage
 * looks it up, and coverageWithin picks a level for a texel limit.
 */
#include "render/texture_coverage.h"

#include "framework/demo_context.h"
#include "math/constants.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A texel x is used by linearly filtered samples at u in [x - 0.5, x + 1.5) (texel units): its
// support. A row's texels above a threshold support [first - 0.5, last + 1.5] x [y - 0.5, y + 1.5].
struct Box {
    double x0, y0, x1, y1;
};

// For each threshold level, the first and last texel of a row above it (-1 when none).
struct RowExtents {
    int32_t first[kCoverageLevels];
    int32_t last[kCoverageLevels];
};

// levelsBelow[v]: how many thresholds v exceeds.
std::vector<int32_t> levelsBelowTable() {
    // The count stops at the first threshold v does not exceed, so n counts levels 0 .. n - 1 in
    // order.
    std::vector<int32_t> table(256, 0);
    for (int32_t v = 0; v < 256; ++v) {
        int32_t n = 0;
        while (n < kCoverageLevels && v > kCoverageThresholds[n]) {
            ++n;
        }
        table[static_cast<size_t>(v)] = n;
    }
    return table;
}

RowExtents extentsOfRow(const uint8_t* row, int32_t width,
                        const std::vector<int32_t>& levelsBelow) {
    RowExtents e;
    std::fill(e.first, e.first + kCoverageLevels, -1);
    std::fill(e.last, e.last + kCoverageLevels, -1);
    int32_t found = 0;
    for (int32_t x = 0; x < width && found < kCoverageLevels; ++x) {
        const uint8_t* t = row + 3 * static_cast<size_t>(x);
        // A texel counts by its brightest channel, and each level it reaches that has no texel yet
        // gets x as first; first[k] is thus the leftmost texel counted at level k or above, and
        // the scan ends once every level has one.
        const int32_t n = levelsBelow[std::max({t[0], t[1], t[2]})];
        for (; found < n; ++found) {
            e.first[found] = x;
        }
    }
    found = 0;
    // The same scan from the right fills last; a level no texel reaches keeps -1 in both arrays.
    for (int32_t x = width - 1; x >= 0 && found < kCoverageLevels; --x) {
        const uint8_t* t = row + 3 * static_cast<size_t>(x);
        const int32_t n = levelsBelow[std::max({t[0], t[1], t[2]})];
        for (; found < n; ++found) {
            e.last[found] = x;
        }
    }
    return e;
}

// The support boxes of one row's texels above a level, with the parts that wrap past an edge
// brought round to the opposite one.
void addRowSupport(std::vector<Box>& boxes, int32_t first, int32_t last, int32_t y, int32_t width,
                   int32_t height) {
    const double w = width;
    const double h = height;
    std::vector<Box> pieces = {{first - 0.5, y - 0.5, last + 1.5, y + 1.5}};
    // Texel 0's support reaches -0.5, which wraps to [w - 0.5, w]; e.g. width 64 adds x 63.5 ..
    // 64. The part below 0 is cut off later by the texture rectangle.
    if (first == 0) {
        pieces.push_back({w - 0.5, y - 0.5, w, y + 1.5});
    }
    if (last == width - 1) {
        pieces.push_back({0.0, y - 0.5, 0.5, y + 1.5});
    }
    for (const Box& b : pieces) {
        boxes.push_back(b);
        // Edge rows wrap the same way for every piece, the wrapped ones included, so corner texels
        // reach the opposite corner.
        if (y == 0) {
            boxes.push_back({b.x0, h - 0.5, b.x1, h});
        }
        if (y == height - 1) {
            boxes.push_back({b.x0, 0.0, b.x1, 0.5});
        }
    }
}

struct Point {
    double x, y;
};

// Keeps the part of a convex polygon where nx x + ny y <= limit.
std::vector<Point> clipToHalfPlane(const std::vector<Point>& polygon, double nx, double ny,
                                   double limit) {
    std::vector<Point> out;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        const double da = nx * a.x + ny * a.y - limit;
        const double db = nx * b.x + ny * b.y - limit;
        // A vertex on the inside or on the line is kept, and a crossing point is added only when
        // an edge goes strictly across; e.g. the unit square clipped to x <= 0.5 gives (0,0),
        // (0.5,0), (0.5,1), (0,1).
        if (da <= 0.0) {
            out.push_back(a);
        }
        if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
            const double s = da / (da - db);
            out.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)});
        }
    }
    return out;
}

// The texture rectangle cut down by one supporting line per direction around the boxes.
CoveragePolygon enclosingPolygon(const std::vector<Box>& boxes, int32_t width, int32_t height) {
    CoveragePolygon polygon;
    if (boxes.empty()) {
        return polygon;
    }
    std::vector<Point> corners = {
        {0.0, 0.0}, {double(width), 0.0}, {double(width), double(height)}, {0.0, double(height)}};
    for (int32_t k = 0; k < kCoverageDirections; ++k) {
        // Each limit is the largest nx x + ny y over the far corners of all boxes along the
        // normal, so every clip keeps all boxes; e.g. angle 0 keeps x <= the largest x1.
        const double angle = 2.0 * kPi * k / kCoverageDirections;
        const double nx = std::cos(angle);
        const double ny = std::sin(angle);
        double limit = -1e30;
        for (const Box& b : boxes) {
            limit = std::max(limit, nx * (nx > 0.0 ? b.x1 : b.x0) + ny * (ny > 0.0 ? b.y1 : b.y0));
        }
        // A hair outside, so that rounding never moves the side onto a supported sample.
        corners = clipToHalfPlane(corners, nx, ny, limit + 1e-3);
    }
    // Only adjacent repeated points are removed.
    corners.erase(std::unique(corners.begin(), corners.end(),
                              [](const Point& a, const Point& b) {
                                  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
                              }),
                  corners.end());
    const int32_t count =
        std::min<int32_t>(static_cast<int32_t>(corners.size()), kMaxCoverageCorners);
    polygon.corners = count;
    for (int32_t i = 0; i < count; ++i) {
        polygon.u[i] = static_cast<float>(corners[static_cast<size_t>(i)].x / width);
        polygon.v[i] = static_cast<float>(corners[static_cast<size_t>(i)].y / height);
    }
    return polygon;
}

} // namespace

TextureCoverage measureCoverage(const uint8_t* rgb, int32_t width, int32_t height) {
    TextureCoverage coverage;
    if (rgb == nullptr || width <= 0 || height <= 0) {
        return coverage;
    }
    const std::vector<int32_t> levelsBelow = levelsBelowTable();
    std::vector<Box> boxes[kCoverageLevels];
    for (int32_t y = 0; y < height; ++y) {
        // Rows are tightly packed RGB, 3 x width bytes each.
        const RowExtents e =
            extentsOfRow(rgb + 3 * static_cast<size_t>(y) * width, width, levelsBelow);
        // The found levels are always a prefix of the array, so the first -1 ends the row's
        // levels.
        for (int32_t level = 0; level < kCoverageLevels && e.first[level] >= 0; ++level) {
            addRowSupport(boxes[level], e.first[level], e.last[level], y, width, height);
        }
    }
    for (int32_t level = 0; level < kCoverageLevels; ++level) {
        coverage.levels[level] = enclosingPolygon(boxes[level], width, height);
    }
    return coverage;
}

const CoveragePolygon& coverageWithin(const TextureCoverage& coverage, int32_t texelLimit) {
    int32_t level = 0;
    // Takes the highest level whose threshold is at most texelLimit: texels above the limit are
    // then above that threshold, so its polygon still covers them.
    while (level + 1 < kCoverageLevels && kCoverageThresholds[level + 1] <= texelLimit) {
        ++level;
    }
    return coverage.levels[level];
}

void measureTextureCoverage(DemoContext& ctx, int32_t slot) {
    const int64_t index = int64_t(ctx.textureBase) + slot;
    if (index < 0 || index >= int64_t(ctx.textureNames.size()) ||
        ctx.textureNames[size_t(index)] == 0) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, ctx.textureNames[size_t(index)]);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Alignment 1 keeps rows tight; e.g. width 5 gives 15-byte rows, which alignment 4 would pad
    // to 16, past the buffer's size. The caller's alignment is put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // Keyed by textureBase + slot, the same key textureCoverage looks up.
    ctx.textureCoverage[index] = measureCoverage(rgb.data(), width, height);
}

const TextureCoverage* textureCoverage(const DemoContext& ctx, int32_t slot) {
    const auto it = ctx.textureCoverage.find(int64_t(ctx.textureBase) + slot);
    return it == ctx.textureCoverage.end() ? nullptr : &it->second;
}
