// The aquarium and its two sharks: the aquarium's own light, the sharks' spiral paths, the
// school and the wakes they leave, drawn both in the aquarium capture and in the floating box
// that carries the aquarium.
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/constants.h"
#include "math/spline.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/primitives.h"
#include "render/render_target.h"
#include "scenes/common/quad_batch.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Shark j's path: 20 points on a spiral out from the aquarium (radius 0.16 to 2.06, turning
// one way for shark 0 and the other for shark 1), every fifth point nudged, resampled evenly.
Spline sharkPath(const SharkScene& scene, int32_t j) {
    Spline path;
    path.closed = false;
    const double turn = (4.0 * (j % 2) - 2.0) * kPi / 20.0;
    for (int32_t k = 0; k < 20; ++k) {
        const double radius = 0.1 * k + 0.16;
        const double angle = k * turn;
        Vector3 p = vec(radius * std::cos(angle), 0.0, radius * std::sin(angle));
        if (k % 5 == 0) {
            const Vector3& nudge = scene.scatterVectors[20 * j + k];
            p = plus(p, vec(0.013 * nudge.x, 0.0, 0.013 * nudge.z));
        }
        path.append(p);
    }
    path.resample(40, 4);
    return path;
}

// How far along its 40 resampled points a shark has swum: from 49 s at its own slow pace, so
// that both circle out of the aquarium and stay within about a unit of it, in front of the
// camera that swings round it, until they vanish (shark 0 at 71 s, shark 1 at 74 s).
double sharkProgress(int32_t j, double t) {
    const double pace = j == 0 ? 0.45 : 0.4;
    return std::min(38.5, pace * std::max(0.0, t - 49.0));
}

bool sharkVisible(int32_t j, double t) {
    return t <= (j == 0 ? 71.0 : 74.0);
}

struct PathFrame {
    Vector3 position; // relative to the aquarium
    Vector3 forward;
    Vector3 up;
    Vector3 side; // up x forward: the model's x when its nose is +z and its back +y
};

PathFrame pathFrame(const Spline& path, double u) {
    PathFrame f;
    f.position = path.point(u);
    f.forward = unitMarkedValid(minus(path.point(u + 0.5), path.point(u - 0.5)));
    Vector3 up(0.0f, 1.0f, 0.0f);
    Vector3 side;
    orthonormalize(f.forward, up, side);
    f.up = up;
    f.side = cross(up, f.forward);
    return f;
}

// A horizontal ribbon of the given half-width along the path from parameter `from` to `to`.
void addPathRibbon(VertexBatch& batch, const Spline& path, const Vector3& origin, double from,
                   double to, double halfWidth, float grey) {
    const int32_t steps = std::max(1, static_cast<int32_t>((to - from) * 6.0));
    for (int32_t k = 0; k <= steps; ++k) {
        const double u = from + (to - from) * k / steps;
        const PathFrame f = pathFrame(path, u);
        const Vector3 centre = plus(origin, f.position);
        batch.add(plus(centre, times(f.side, halfWidth)), 0, 0, grey, grey, grey, 1);
        batch.add(minus(centre, times(f.side, halfWidth)), 1, 0, grey, grey, grey, 1);
    }
}

} // namespace

CameraRecord aquariumLight(double t) {
    const double shrink = 1.0 - 0.3 * clamp01(0.3 * (t - 52.0));
    const CameraRecord orbit =
        record(times(vec(12.0 * std::sin(0.57 * t),
                         9.0 * std::sin(0.5 * t) + std::min(13.0, std::max(0.0, 1.6 * (t - 49.0))),
                         18.0 * std::cos(0.5 * t)),
                     shrink),
               vec(0, 0, 0), vec(0, 1, 0));
    const CameraRecord fixed =
        record(plus(kAquariumRest, vec(0.6, 6.0, 3.0)), kAquariumRest, vec(0, 1, 0));
    return blendRecords(orbit, fixed, clamp01(0.32 * (t - 48.0)));
}

void drawSharkSchool(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    const CameraRecord camera = sceneCamera(ctx);
    for (int32_t j = 0; j < 2; ++j) {
        const Spline path = sharkPath(scene, j);
        const double u = sharkProgress(j, t);
        if (sharkVisible(j, t)) {
            const PathFrame f = pathFrame(path, u);
            ctx.objectOffset = plus(scene.floatOffset, f.position);
            ctx.objectBasisX = f.side;
            ctx.objectBasisY = f.up;
            ctx.objectBasisZ = f.forward;
            ctx.useObjectBasis = true;
            drawShadowReceiver(ctx, kSharkSwimmerMesh, scene.slot(kSharkHoles),
                               scene.slot(kSharkHoles), scene.slot(kSharkMiddle2Program), camera,
                               light, ctx.meshAnimationTime);
            ctx.useObjectBasis = false;
        }
        if (t < 64.0 && u > 0.0) {
            // A dark trail over the last stretch behind the shark.
            disableProfiles(ctx);
            resetFixedState();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            VertexBatch trail;
            addPathRibbon(trail, path, scene.floatOffset, std::max(0.0, u - 2.5), u, 0.03, 0.1f);
            trail.draw(GL_QUAD_STRIP);
            glDisable(GL_BLEND);
        }
    }
}

void drawSharkWakes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    (void)light;
    disableProfiles(ctx);
    resetFixedState();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    for (int32_t j = 0; j < 2; ++j) {
        const Spline path = sharkPath(scene, j);
        const double u = sharkProgress(j, t);
        // The wake glows in behind each shark and dies a second after it is gone.
        const double gone = j == 0 ? 71.0 : 74.0;
        const double strength = clamp01(t - 49.0 - j) * (1.0 - clamp01(t - gone));
        if (strength <= 0.0 || u <= 0.0) {
            continue;
        }
        // Two strips from a bright centre line out to black edges, widening behind the shark.
        const double from = std::max(0.0, u - 4.0);
        const int32_t steps = std::max(1, static_cast<int32_t>((u - from) * 6.0));
        for (const double side : {1.0, -1.0}) {
            VertexBatch wake;
            for (int32_t k = 0; k <= steps; ++k) {
                const double s = from + (u - from) * k / steps;
                const double behind = (u - s) / 4.0; // 0 at the shark, 1 at the wake's end
                const PathFrame f = pathFrame(path, s);
                const Vector3 centre = plus(plus(scene.floatOffset, f.position), vec(0, -0.02, 0));
                const double width = 0.03 + 0.22 * behind;
                const float c = static_cast<float>(strength * (1.0 - behind) * (1.0 - behind));
                wake.add(centre, 0, 0, 0.12f * c, 0.4f * c, 0.45f * c, 1);
                wake.add(plus(centre, times(f.side, side * width)), 1, 0, 0, 0, 0, 1);
            }
            wake.draw(GL_QUAD_STRIP);
        }
    }
    // Fins standing on the path frame, darkening what lies behind them.
    bindTexture(ctx, scene.slot(kSharkFin));
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
    VertexBatch fins;
    for (int32_t j = 0; j < 2; ++j) {
        const double appear = clamp01(t - 49.0 - j);
        if (appear <= 0.0 || !sharkVisible(j, t)) {
            continue;
        }
        const Spline path = sharkPath(scene, j);
        const PathFrame f = pathFrame(path, sharkProgress(j, t));
        const Vector3 base = plus(plus(scene.floatOffset, f.position), times(f.up, 0.05));
        const Vector3 along = times(f.forward, 0.09);
        const Vector3 height = times(f.up, 0.14);
        const float g = static_cast<float>(appear);
        fins.add(minus(base, along), 0, 0, g, g, g, 1);
        fins.add(plus(base, along), 1, 0, g, g, g, 1);
        fins.add(plus(plus(base, along), height), 1, 1, g, g, g, 1);
        fins.add(plus(minus(base, along), height), 0, 1, g, g, g, 1);
    }
    fins.draw(GL_QUADS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}
