// Post-processing in the offscreen buffer and overlays in the window: the glow feedback chain,
// fragment-only post effects and the film grain.
#pragma once

#include <cstdint>

struct DemoContext;
struct RenderTarget;

// Fragment-only effect at program slot `slot` with its "decal" sampler on the slot's texture.
// The vertex stage stays fixed function.
void bindPostEffect(DemoContext& ctx, int32_t slot, int32_t textureSlot);

// One feedback-and-blur step in the offscreen buffer at size x size: the source blended with
// `alpha` over a slightly shrunken copy of the work texture's previous content, copied back into
// the work texture, then the effect at `effectSlot` applied `passes` times.
void runGlowFeedback(DemoContext& ctx, const RenderTarget& target, int32_t sourceSlot,
                     int32_t workSlot, int32_t size, double alpha, int32_t passes,
                     int32_t effectSlot);

// Film-grain overlays over the caller's projection. Each draws three random numbers (jitter x,
// jitter y, angle). Blending stays enabled and the depth test disabled afterwards.
void drawGrain(double alpha, DemoContext& ctx);
void drawGrainScaled(double alpha, double grow, DemoContext& ctx);
void drawGrainAdditive(double alpha, double grow, DemoContext& ctx);

// One film-grain overlay with its random draws made: where the tiled grain billboard lies and how
// it blends. grainLayer makes the three random draws of the overlay (jitter x, jitter y, angle,
// in that order); drawGrainLayer draws it as the overlays above do. A final pass
// (composite.h) can take it as its last term instead.
struct GrainLayer {
    bool additive =
        false;          // (GL_SRC_ALPHA, GL_ONE); otherwise (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
    double alpha = 0.0; // clamped to 0 .. 1
    double size = 3.5;  // half size of the billboard, tiled twice
    double jitterX = 0.0;
    double jitterY = 0.0;
    double angle = 0.0; // degrees
};

// drawGrain is grainLayer(alpha, 0, false), drawGrainScaled grainLayer(alpha, grow, false) and
// drawGrainAdditive grainLayer(alpha, grow, true), each then drawn.
GrainLayer grainLayer(double alpha, double grow, bool additive);
void drawGrainLayer(DemoContext& ctx, const GrainLayer& grain);
// The grain billboard's modelview over the identity (the caller pushes and pops).
void loadGrainMatrix(const GrainLayer& grain);
