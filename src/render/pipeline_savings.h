// What the shared frame pipeline does to draw no pixel for nothing on a software rasteriser, each
// behind a switch so that a benchmark can alternate frames with and without it and a test can
// compare the pictures. All but finalPass are on in the program; each keeps the picture within a
// level or two of drawing without it (most pixels identical).
#pragma once

#include <cstdint>

struct PipelineSavings {
    // Draws that can change no pixel (colour or alpha exactly 0 under the blend in use) are not
    // sent; random draws still happen in their order.
    bool skipInvisibleDraws = true;
    // drawWavyScreenStrip shades every pixel once with a built-in program instead of as a strip
    // of rows about a pixel tall.
    bool singlePassWavyStrip = true;
    // drawCompositeLayers adds its layers in one pass with a built-in program.
    bool mergedComposite = true;
    // Depth clears clear stencil too (nothing uses stencil), so the rasteriser clears whole tiles
    // instead of masking every pixel.
    bool clearStencilWithDepth = true;
    // Clears cover only what the pass uses: the glow step its size x size square, and the caster
    // phase of the shadowed pass nothing when there is no caster (the scene phase clears depth
    // again before anything reads it).
    bool clearOnlyUsedRegion = true;
    // Quads of a texture whose coverage was measured are drawn as the part of the quad where the
    // texture can add anything at the draw's colour (drawCoveredBillboard, drawCoveredUnitQuad).
    bool trimToCoverage = true;
    // A billboard lies at one eye depth, so black fog scales it by one factor: the factor goes
    // into its colour and the billboard is drawn without fog.
    bool foldBillboardFog = true;
    // drawFinalPass draws the composite layers, the film grain and the layers after it as one
    // pass of a built-in program instead of one pass each. Off: on llvmpipe the grain read inside
    // the program costs as much processor time as the grain's own fixed-function pass, which the
    // rasteriser's linear path draws cheaply, so the one pass saves nothing (bench_ab --cpu).
    bool finalPass = false;
};

extern PipelineSavings pipelineSavings;

// Everything off: the frames as the pipeline drew them before these savings.
constexpr PipelineSavings kNoSavings{false, false, false, false, false, false, false, false};

// GL_DEPTH_BUFFER_BIT, with GL_STENCIL_BUFFER_BIT while clearStencilWithDepth is on. Every clear
// of depth in the passes and scenes uses it: glClear(GL_COLOR_BUFFER_BIT | depthClearBits()).
uint32_t depthClearBits();

// glClear of the buffers in `bits` within the lower-left width x height only (a scissored clear;
// the scissor state is left as it was).
void clearLowerLeft(uint32_t bits, int32_t width, int32_t height);

// Benchmarks observe a frame through this: the shared passes report when they end ("scene pass",
// "glow", and "composite" for the window drawing up to the film grain), and scenes may report
// the end of each content item inside a pass ("beams", "clouds"), so that a benchmark can time
// what each costs. Null in the program, where the reports cost a test each.
using PassObserver = void (*)(const char* name, bool item);
extern PassObserver passObserver;

inline void passEnded(const char* pass) {
    if (passObserver != nullptr) {
        passObserver(pass, false);
    }
}

inline void itemEnded(const char* item) {
    if (passObserver != nullptr) {
        passObserver(item, true);
    }
}
