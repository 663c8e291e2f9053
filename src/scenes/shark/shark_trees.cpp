// The shark scene's two branch trees as drawn: tree B glowing in the fog (20 to 76 s) and
// tree A, retracting from 23 s. Their growth is branch_tree.cpp's.
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/constants.h"
#include "math/spline.h"
#include "render/effects.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/branch_tree.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A side vector for a ribbon along `span` seen from `eye`.
Vector3 ribbonSide(const Vector3& eye, const Vector3& from, const Vector3& span, double halfWidth) {
    Vector3 side = cross(minus(eye, from), span);
    side = unitMarkedValid(side);
    return times(side, halfWidth);
}

struct TreeBDraw {
    VertexBatch strips;
    VertexBatch blobs;
    Vector3 eye;
    ViewMatrix view;
    double t = 0.0;
    double swell = 0.0; // 1 - u: the blobs swell between 45.5 and 54 s
};

void collectBranchB(TreeBDraw& draw, const BranchNode& node) {
    const double d = 1.0 - ease(0.15 * ((draw.t - 68.0) + 0.27 * (node.seed % 100) / 100.0), 1.0);
    for (const BranchNode& child : node.children) {
        collectBranchB(draw, child);
    }
    if (d < 0.001 || node.growth < 0.0001) {
        return;
    }
    const Vector3 lift(0.0f, 0.0f, 0.3f);
    const double grown = easePulse(clamp01(node.growth), 1.0);
    const Vector3 start = plus(node.start, lift);
    const Vector3 tip = plus(start, times(node.span, grown));
    const Vector3 side = ribbonSide(draw.eye, start, node.span, 0.035);
    // Brightest at the base, fading to the tip.
    const double grades[3] = {0.4, 0.1, 0.05};
    for (int32_t k = 0; k < 2; ++k) {
        const double s0 = 0.5 * k;
        const double s1 = 0.5 * (k + 1);
        const Vector3 a = plus(start, times(minus(tip, start), s0));
        const Vector3 b = plus(start, times(minus(tip, start), s1));
        const float c0 = static_cast<float>(grades[k] * d);
        const float c1 = static_cast<float>(grades[k + 1] * d);
        draw.strips.add(minus(a, side), 0, 0, 0.3f * c0, 0.6f * c0, 0.5f * c0, 1);
        draw.strips.add(plus(a, side), 1, 0, 0.3f * c0, 0.6f * c0, 0.5f * c0, 1);
        draw.strips.add(plus(b, side), 1, 1, 0.3f * c1, 0.6f * c1, 0.5f * c1, 1);
        draw.strips.add(minus(b, side), 0, 1, 0.3f * c1, 0.6f * c1, 0.5f * c1, 1);
    }
    if (node.seed % 3 == 0) {
        const float g = static_cast<float>(0.5 * grown * d);
        const float rgba[4] = {g, g, g, 1.0f};
        const double size = 0.22 * (1.0 + 2.0 * draw.swell);
        addBillboard(draw.blobs, draw.view, tip, 0.0, size, size, rgba);
    }
}

struct TreeADraw {
    VertexBatch ribbons;
    double t = 0.0;
};

// Retracts the branch (after 23 s, at the branch's own pace) and gathers its two ribbons.
void collectBranchA(TreeADraw& draw, BranchNode& node) {
    const double rate = 0.0015 + 0.005 * (node.seed % 100) / 100.0;
    node.growth -= std::min(2.0, std::max(0.0, (draw.t - 23.0) * rate));
    for (BranchNode& child : node.children) {
        collectBranchA(draw, child);
    }
    if (node.growth < 0.0001) {
        return;
    }
    const Vector3 lift(0.0f, 0.0f, 0.3f);
    const Vector3 start = plus(node.start, lift);
    const Vector3 tip = plus(start, times(node.span, easePulse(clamp01(node.growth), 1.0)));
    // One ribbon flat in y, one flat in z, so the branch reads from every side.
    const Vector3 sides[2] = {Vector3(0.0f, 0.045f, 0.0f), Vector3(0.0f, 0.0f, 0.045f)};
    const float colours[2][3] = {{0.3f, 0.6f, 0.5f}, {0.2f, 0.5f, 0.8f}};
    for (int32_t k = 0; k < 2; ++k) {
        const float* c = colours[k];
        draw.ribbons.add(minus(start, sides[k]), 0, 0, c[0], c[1], c[2], 1);
        draw.ribbons.add(plus(start, sides[k]), 1, 0, c[0], c[1], c[2], 1);
        draw.ribbons.add(plus(tip, sides[k]), 1, 1, c[0], c[1], c[2], 1);
        draw.ribbons.add(minus(tip, sides[k]), 0, 1, c[0], c[1], c[2], 1);
    }
}

} // namespace

void drawBranchTreeB(SharkScene& scene, DemoContext& ctx, const BranchNode& root, double t) {
    TreeBDraw draw;
    draw.eye = ctx.cameraEye;
    draw.view = ViewMatrix::current();
    draw.t = t;
    draw.swell = std::min(1.0, 1.3 * std::sin(kPi * clamp01(0.12 * (t - 45.5))));
    collectBranchB(draw, root);
    glDisable(GL_TEXTURE_2D);
    draw.strips.draw(GL_QUADS);
    bindTexture(ctx, scene.slot(kSharkFlow));
    glEnable(GL_TEXTURE_2D);
    draw.blobs.drawInEyeSpace(GL_QUADS);
}

// In its own colours, added on with culling off: the ribbons are flat and seen from both sides.
void drawBranchTreeA(DemoContext& ctx, BranchNode& root, double t) {
    TreeADraw draw;
    draw.t = t;
    collectBranchA(draw, root);
    disableProfiles(ctx);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    draw.ribbons.draw(GL_QUADS);
    glDepthMask(GL_TRUE);
}
