// Immediate-mode drawing that scenes compose their frames from: view-aligned billboards, screen
// copies, a sky box, strips along splines, beam quads, letterbox bars and a state reset.
// Sizes and angles come by pointer, as the scenes keep them; every routine uses the caller's
// texture binding, colour and blend state and leaves them as they were unless said otherwise.
#pragma once

#include "math/spline.h"
#include "math/vector3.h"

#include <cstdint>

struct TextureCoverage;

// Texture extents of a screen copy in the 1024 x 1024 copy texture.
constexpr float kScreenCopyU = 0.78125f;   // 800 / 1024
constexpr float kScreenCopyV = 0.5859375f; // 600 / 1024
constexpr float kSmallCopyU = 0.625f;      // 640 / 1024
constexpr float kSmallCopyV = 0.46875f;    // 480 / 1024

// Draws that can change no pixel are not sent (pipelineSavings.skipInvisibleDraws): the
// billboards, screen copies, the wavy strip, the sky box and the film grain look at the GL state
// first. A draw changes nothing when blending is on with a function that keeps the destination
// for a fragment colour of 0 (or, for the alpha blends, an alpha of 0), the colour is exactly that
// (fixed-function colour, modulated by the texture, black fog), and it writes no depth or stencil.
// Destination alpha does not count: render textures are RGB and no blend reads it.
bool drawChangesNothing();
// The same decision where the caller knows its own draw: true when every colour the draw adds is
// `gain` times something and gain is 0 (or below: colours clamp to 0), and skipping is on. The
// caller makes sure the draw would write no depth (depth test off or depth writes off, or no later
// draw reads depth) and that its blend keeps the destination for a colour of 0. Random draws the
// skipped draw would have made must still be made.
bool skipBlankDraw(double gain);

// The billboards replace the rotation and scale of the current modelview matrix by the identity
// (keeping its translation), so the quad faces the viewer at the transformed origin. The matrix is
// left modified: callers push and pop around them. Angles are in degrees.
void drawBillboard(const double* angle, const double* sx, const double* sy);
// The billboards' matrix set-up alone (facing, scale, rotation), for routines that draw their own
// quad in its place.
void loadBillboardMatrix(const double* angle, const double* sx, const double* sy);
// drawBillboard of a texture whose coverage was measured (null: the whole quad). With
// pipelineSavings.trimToCoverage it draws only the part of the quad where the texture can add
// anything at the current colour, when the colour is faint enough that texels up to
// kLeastCoverageCutLimit add nothing and the state makes dark fragments change nothing (blending
// that keeps the destination for a colour of 0, fixed-function modulation, level 0 of the bound
// texture with an identity texture matrix, no depth or stencil writes); with
// pipelineSavings.foldBillboardFog black fog becomes part of the colour.
void drawCoveredBillboard(const TextureCoverage* coverage, const double* angle, const double* sx,
                          const double* sy);
// The quad (-1, -1) .. (1, 1) at z = 0 with texture coordinates 0 .. 1, trimmed in the same way.
void drawCoveredUnitQuad(const TextureCoverage* coverage);
// Whether the current state lets a quad of the bound texture be cut to the texture's coverage, as
// drawCoveredBillboard asks; for scenes that batch their own sprites, once per batch.
bool coverageTrimUsable();
// The largest texel value that a sprite colour turns into a fragment value of 0 in every
// channel, with a margin for the rasteriser's 8-bit colour and rounding: v (255 c + 1) / 255
// stays below 0.45 of a level for the brightest channel c.
int32_t coverageTexelLimit(const float rgb[3]);
void drawBillboardTiled2(const double* angle, const double* sx, const double* sy);
void drawBillboardTiled3(const double* angle, const double* sx, const double* sy);
void drawBillboardUnrotated(const double* sx, const double* sy);
// One quarter of the texture: 0 lower left, 1 lower right, 2 upper left, 3 upper right; any other
// value draws nothing.
void drawBillboardQuadrant(int32_t quadrant, const double* sx, const double* sy);
// Sizes of 640 and above show the 800 x 600 screen copy, smaller ones the whole texture.
void drawScreenCopyBillboard(int32_t size, const double* angle, const double* sx, const double* sy);
// The screen copy as a strip of `size` rows, bands of `period` rows pushed alternately left and
// right by samples[first .. last] x amplitude. Each row's offset is interpolated to the next row,
// so the strip is a stack of sheared bands. With pipelineSavings.singlePassWavyStrip (and fixed
// function, modulated 2D texturing, no fog, GL_RENDER mode) it is one quad whose fragments find
// their band with a built-in program, so every pixel is shaded once; otherwise a quad strip.
void drawWavyScreenStrip(int32_t size, const double* sx, const double* sy, const float* samples,
                         int32_t first, int32_t last, const double* amplitude, int32_t period);
// drawWavyScreenStrip of a texture whose coverage was measured: with
// pipelineSavings.trimToCoverage (and the state drawCoveredBillboard asks for) the scissor box is
// narrowed to the window rectangle around the rows and columns where the texture can add anything
// at the current colour. Every pixel inside it is drawn as before.
void drawCoveredWavyScreenStrip(const TextureCoverage* coverage, int32_t size, const double* sx,
                                const double* sy, const float* samples, int32_t first, int32_t last,
                                const double* amplitude, int32_t period);

// A quad facing the eye between a and b. With ownBatch false the caller has opened a GL_QUADS
// batch and draws many beams in it.
struct BeamQuad {
    bool ownBatch = true;
    Vector3 eye;
    Vector3 a;
    Vector3 b;
    double halfWidth = 0.0;
};

// A camera-facing strip along part of a spline (drawSplineTube).
struct SplineRibbon {
    Vector3 eye;
    Spline* spline = nullptr;
    int32_t segments = 0;
    const double* start = nullptr;
    const double* end = nullptr;
    const double* halfWidth = nullptr;
    int32_t glTexture = 0;
};

// A camera-facing strip over the open range of a closed spline (drawSplineTubeB).
struct SplineTubeB {
    Vector3 eye;
    Spline* spline = nullptr;
    int32_t segments = 0;
    const double* halfWidth = nullptr;
    int32_t glTexture = 0;
};

// As SplineTubeB with the texture repeated along the strip (drawSplineTubeC).
struct SplineTubeC {
    Vector3 eye;
    Spline* spline = nullptr;
    int32_t segments = 0;
    const double* halfWidth = nullptr;
    const double* repeat = nullptr;
    int32_t glTexture = 0;
};

void drawBeamQuad(BeamQuad q);
// Quad strip along the spline from t = 1 in steps of (N - 5) / segments, offset by
// +-direction x halfWidth, with u running from uStart to uEnd and v fixed per edge.
void drawSplineRibbon(Vector3 direction, const Spline* spline, const double* uStart,
                      const double* uEnd, const double* vFirst, const double* vSecond,
                      int32_t segments, const double* halfWidth);
// The tubes bind their texture and leave it bound; an empty spline draws nothing and binds
// nothing. They set the spline to evaluate positions only. The first pair of vertices is turned
// by the direction from the origin, as there is no previous point yet.
void drawSplineTube(SplineRibbon r);
void drawSplineTubeB(SplineTubeB r);
void drawSplineTubeC(SplineTubeC r);

// Six faces around the origin with the consecutive GL textures first .. first + 5; leaves 2D
// texturing enabled and the last face's texture bound.
void drawSkyBox(int32_t firstGlTexture, const double* size);

// Blending, lighting, colour material, light 0, 2D texturing and fog off; colour white.
void resetFixedState();
// Two black bars over the top and bottom of the view; they close in as `closing` grows.
void drawLetterboxBars(double closing);
