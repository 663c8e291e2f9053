// The shark scene's boxes: twenty that tumble up into view and sink away (to 19 s), and the
// floating boxes with their twins, box 18 of which is the aquarium (24 to 88 s).
#include "scenes/shark/shark_layers_a_parts.h"

#include "math/random.h"
#include "render/effects.h"
#include "render/passes.h"
#include "render/pipeline_savings.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_scene.h"

#include <cmath>
#include <cstdint>

void drawTumblingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& light, double t) {
    // The fixed seed gives each box the same draws every frame. Every draw happens before the w
    // test, so an undrawn box does not shift the next box's values.
    seedRandom(9400);
    const CameraRecord camera = sceneCamera(ctx);
    for (int32_t k = 0; k < 20; ++k) {
        // x climbs from 0 at t = 0.2k - 4 to 1 at about 10.3 + 0.2k s, then falls again over about
        // 6 s from 19 + 0.1k s. For example, k = 0 at t = 6 gives 0.7.
        const double x = clamp01(0.07 * (t + 4.0 - 0.2 * k)) - clamp01(0.17 * (t - 19.0 - 0.1 * k));
        const double w = 1.0 - ease(x, 4.0);
        Vector3 v;
        randomVector(v);
        randomVector(v);
        ctx.objectOffset =
            plus(vec(12.0, 2.0 * std::sin(0.7 * t + 0.2 * k) - 30.0 * w, -3.0), times(v, 16.0));
        // These two dropped draws keep the later ones at their places in the sequence.
        randomUnit();
        randomUnit();
        const double r1 = randomUnit();
        const double r2 = randomUnit();
        const double r3 = randomUnit();
        ctx.objectScale = vec(2.0 * r3, 2.0 * r2, 2.0 * r1);
        ctx.objectAxis = vec(randomUnit() - 0.5, 1.0, 0.0);
        ctx.objectAngle = randomUnit() * 30.1 * t;
        // A w of 0.7 or more puts the box 21 or more units down, and such boxes are not drawn.
        if (w < 0.7) {
            drawShadowReceiver(ctx, kSharkMiddleMesh, scene.slot(kSharkDepth),
                               kSharkEmptyTextureSlot, scene.slot(kSharkMiddleProgram), camera,
                               light, ctx.meshAnimationTime);
        }
    }
    // The shared object state is reset so that later draws are unaffected.
    ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
    ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
    ctx.drawFraction = 1.0f;
}

void drawFloatingBoxes(SharkScene& scene, DemoContext& ctx, const CameraRecord& orbit, double t) {
    seedRandom(9659);
    const CameraRecord camera = sceneCamera(ctx);
    // count rises from 0 to 23 over 24 to 25 s and falls back to 0 over 87 to 88.25 s. Box i is
    // drawn while i < count, so at 24.5 s boxes 0 to 11 are drawn.
    const double count = clamp01(t - 24.0) * (1.0 - clamp01(0.8 * (t - 87.0))) * 23.0;
    const CameraRecord tankLight = aquariumLight(t);
    const int32_t plain = scene.slot(kSharkMiddle2Program);
    const int32_t holes = scene.slot(kSharkHoles);
    for (int32_t i = 0; i < count; ++i) {
        // Five draws per box: x, z, a small lift, one unused, the depth. With them box 18, the
        // aquarium, settles on the point the camera swings round from 34 s.
        const double x = 7.0 + 8.0 * randomUnit() - 4.0;
        const double z = -5.4 + 8.0 * randomUnit() - 4.0;
        const double lift = 0.1 * randomUnit();
        randomUnit();
        const double depth = 0.08 + 0.28 * randomUnit();
        // The rise time shifts by 1.55 s per unit of x, so boxes further along x rise earlier.
        double s = -ease(1.0 - clamp01(0.07 * (t - 36.0 + 1.55 * x)), 3.0);
        // The boxes after the aquarium also sink slowly from 50 s.
        if (i > 18) {
            s -= clamp01(0.013 * (t - 50.0));
        }
        // This last sinking is staggered, with box i 0.15 s ahead of box i - 1.
        s -= 3.0 * ease(0.024 * (t - 75.0 + 0.15 * i), 1.0);
        const double y = -2.2 + 10.0 * s + lift;
        ctx.objectOffset = vec(x, y, z);
        ctx.objectScale = vec(0.3, 0.3, depth);
        const double e = ease(1.0 - clamp01(0.2 * (t - 33.0 - 0.3 * x)), 2.0);
        ctx.objectAxis = vec(0.0, 1.0, e * (s + 1.0));
        ctx.objectAngle = 900.0 * (s + 1.0);

        const bool aquarium = i == 18;
        if (aquarium) {
            // floatOffset carries the aquarium's place to the sharks and the wakes.
            // drawSharkSchool overwrites objectOffset, hence the restore below.
            scene.floatOffset = ctx.objectOffset;
            if (t > 48.0 && t < 77.2) {
                drawSharkSchool(scene, ctx, tankLight, t);
            }
            ctx.objectOffset = scene.floatOffset;
            itemEnded("aquarium sharks");
        }
        if (aquarium && t < 77.7) {
            const int32_t fragment = scene.slot(kSharkBox2Program) + 1;
            // intersection falls from 1 to 0.1 over 58 to 61.3 s, and intersection2 rises from 0
            // to 1 over 59.5 to 64.5 s.
            setNamedParameter1(ctx, fragment, "intersection",
                               1.0 - 0.9 * clamp01(0.3 * (t - 58.0)));
            setNamedParameter1(ctx, fragment, "intersection2", clamp01(0.2 * (t - 59.5)));
            setNamedParameter1(ctx, fragment, "time", 0.05 * t);
            const CameraRecord ownLight =
                blendRecords(tankLight, camera, clamp01(0.2 * (t - 54.0)));
            const int32_t program = t < 48.05  ? plain
                                    : t < 65.0 ? scene.slot(kSharkBox2Program)
                                               : scene.slot(kSharkBox3Program);
            drawShadowReceiver(ctx, kSharkMiddleMesh, scene.slot(kSharkWaterNormals),
                               scene.slot(kSharkCapture), program, camera, ownLight,
                               ctx.meshAnimationTime);
            itemEnded("aquarium");
        } else {
            drawShadowReceiver(ctx, kSharkMiddleMesh, holes, holes, plain, camera, orbit,
                               ctx.meshAnimationTime);
        }
        // The box's twin comes down from above as the box comes up from below.
        ctx.objectOffset = vec(x, y + 1.25 - 20.0 * s, z);
        // The twin spins the opposite way, twice as fast as the box.
        ctx.objectAngle = -1800.0 * (s + 1.0);
        if (t < 79.5) {
            drawShadowReceiver(ctx, kSharkMiddleMesh, holes, holes, plain, camera, orbit,
                               ctx.meshAnimationTime);
        }
        itemEnded("floating boxes");
        if (aquarium && t > 48.5 && t < 77.8) {
            drawSharkWakes(scene, ctx, tankLight, t);
            ctx.objectOffset = scene.floatOffset;
        }
        if (aquarium) {
            itemEnded("shark wakes");
        }
        ctx.objectAngle = 0.0;
        ctx.objectScale = Vector3(1.0f, 1.0f, 1.0f);
        ctx.objectOffset = Vector3(0.0f, 0.0f, 0.0f);
        if (aquarium && t > 64.0) {
            // With the loop's increment this jumps i to 24. count never exceeds 23, so after 64 s
            // no box follows the aquarium.
            i += 5; // fewer boxes follow the aquarium
        }
    }
}
