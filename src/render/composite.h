// Composite layers: full-screen (or smaller) textured billboards that a scene adds onto the window
// one after another - its screen copy, its glow textures, zoomed copies. Added one by one, each
// layer costs the rasteriser a blended pass over its whole area; drawCompositeLayers adds them in
// one pass where that gives the same picture.
#pragma once

#include <cstdint>

struct DemoContext;
struct GrainLayer;

// How a layer is added, as the glBlendFunc the scene would set for it.
enum class LayerBlend : int32_t {
    Add,      // (GL_ONE, GL_ONE): colour x texel
    AddAlpha, // (GL_SRC_ALPHA, GL_ONE): colour x texel, times its alpha
};

// A view-aligned billboard at the current modelview origin, angle 0, showing a texture slot.
struct CompositeLayer {
    int32_t texture = 0; // texture slot
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    double alpha = 1.0;
    double sx = 1.0; // half sizes, as the billboards take them
    double sy = 1.0;
    // As drawScreenCopyBillboard's size: 640 and above show the 800 x 600 part of a screen copy,
    // smaller sizes the whole texture (0 for an ordinary texture or a glow work texture).
    int32_t copySize = 0;
    LayerBlend blend = LayerBlend::Add;
};

// Draws the layers in order, with the picture of doing for each
//     glBlendFunc(its blend); bindTexture(ctx, its texture); glColor4(its colour);
//     push; drawScreenCopyBillboard(copySize, 0, sx, sy); pop
// Blending and 2D texturing are enabled and left on; the blend function, the bound texture and
// the colour are left as the last layer's; the modelview is unchanged.
//
// A layer whose colour adds nothing (pipelineSavings.skipInvisibleDraws) is left out. With
// pipelineSavings.mergedComposite, two or more layers are added in one pass of a built-in program
// (up to 8 a pass) that clamps each layer's colour and rounds its contribution to 8 bits as the
// fixed-function blend does, so the sum is that of drawing them one by one to within a level.
// Where the one pass cannot stand in for fixed function (a GPU program in use, depth or stencil
// test, fog, lighting, alpha test, another texture environment than modulate) the layers are
// drawn one by one.
void drawCompositeLayers(DemoContext& ctx, const CompositeLayer* layers, int32_t count);

// The last full-window drawing of a frame: composite layers, the film grain over them and
// composite layers added after it, with the picture of
//     drawCompositeLayers(before); drawGrainLayer(grain); drawCompositeLayers(after)
// and the GL state that sequence leaves (the grain's blend, texture and colour, or the last
// after-layer's). Scenes that draw further additive layers (wavy strips) between the composite
// and an additive grain may send the grain here too: additive terms give the same sum in any
// order.
//
// With pipelineSavings.finalPass the whole sequence is one pass of a built-in program that
// rounds every term as the fixed-function blend would: each layer as in drawCompositeLayers, the
// grain texel and its alpha to 8 bits and their product as the blend forms it. An additive grain
// is one more added term. An alpha-blended grain is the pass's source with the destination
// scaled by one minus its alpha in the blend stage, as the grain draw itself blends; layers
// before it are then folded in only where the caller knows that the window is black under the
// pass (`overBlack`), since their sum has to be scaled too. Where one pass cannot stand in (more
// layers than one pass takes, the state drawCompositeLayers needs, the grain not covering the
// window) the sequence is drawn as it stands.
//
// `beforeItem` and `grainItem`, when given, are reported (itemEnded) as the layers before the
// grain and the grain are drawn, so that the layer probe can leave out each. Drawn as one pass,
// the layers' item holds the whole pass and the grain's is reported empty after it.
struct FinalPass {
    const CompositeLayer* before = nullptr;
    int32_t beforeCount = 0;
    const GrainLayer* grain = nullptr; // none: the layers alone
    const CompositeLayer* after = nullptr;
    int32_t afterCount = 0;
    bool overBlack = false;
    const char* beforeItem = nullptr;
    const char* grainItem = nullptr;
};

void drawFinalPass(DemoContext& ctx, const FinalPass& pass);
