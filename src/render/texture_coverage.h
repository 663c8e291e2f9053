// Where a texture can add anything to the frame. Large additive sprites (clouds, glows, faint
// planes) are mostly dark texels that, modulated by a faint colour, round to nothing; a software
// rasteriser still shades every one of them. A texture's coverage is, for a ladder of texel
// thresholds, a convex polygon in texture coordinates outside which every linearly filtered sample
// is at most that threshold in each colour channel, so a quad of that texture may be drawn as the
// polygon alone wherever such samples add nothing (see drawCoveredBillboard).
#pragma once

#include <cstdint>

struct DemoContext;

// Texel thresholds (0 .. 255) of the polygons, lowest first.
constexpr int32_t kCoverageThresholds[] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
constexpr int32_t kCoverageLevels = sizeof kCoverageThresholds / sizeof kCoverageThresholds[0];
// Quads are cut only for colours faint enough that texels up to this value add nothing.
constexpr int32_t kLeastCoverageCutLimit = 1;
// Directions of the polygons' sides: every 30 degrees, so the texture's edges are among them.
constexpr int32_t kCoverageDirections = 12;
constexpr int32_t kMaxCoverageCorners = kCoverageDirections + 4;

// A convex polygon in texture coordinates, corners counter-clockwise; no corners when no texel of
// the texture is above the threshold.
struct CoveragePolygon {
    int32_t corners = 0;
    float u[kMaxCoverageCorners] = {};
    float v[kMaxCoverageCorners] = {};
};

struct TextureCoverage {
    CoveragePolygon levels[kCoverageLevels];
};

// The coverage of tightly packed RGB texels, row 0 at texture coordinate t = 0. Samples at the
// texture's edges are taken to wrap (GL_REPEAT), which also holds for clamped textures.
TextureCoverage measureCoverage(const uint8_t* rgb, int32_t width, int32_t height);

// The polygon of the highest threshold at most `texelLimit`: the smallest one outside which no
// sample exceeds texelLimit.
const CoveragePolygon& coverageWithin(const TextureCoverage& coverage, int32_t texelLimit);

// Reads back the 2D texture in `slot` (its level 0) and keeps its coverage with the context.
void measureTextureCoverage(DemoContext& ctx, int32_t slot);
// The coverage measured for the texture in `slot`, or null.
const TextureCoverage* textureCoverage(const DemoContext& ctx, int32_t slot);
