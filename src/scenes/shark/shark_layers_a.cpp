// The shark scene's first layer routine, in the order it draws: the two captures into texture
// 798, then the main clear and the world the viewer sees (seconds 0.08 to 100). What each step
// draws lives in the files named in shark_layers_a_parts.h.
#include "scenes/shark/shark_layers_a.h"

#include "math/random.h"
#include "render/effects.h"
#include "render/pipeline_savings.h"
#include "scenes/common/scene_helpers.h"
#include "scenes/shark/shark_layers_a_parts.h"
#include "scenes/shark/shark_scene.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// The light of most receivers: an orbit round the origin.
CameraRecord orbitLight(double t) {
    return record(vec(12.0 * std::sin(0.83 * t), 9.0 * std::sin(0.8 * t), 18.0 * std::cos(0.8 * t)),
                  vec(0, 0, 0), vec(0, 1, 0));
}

void clearForTheWorld(double t) {
    const double c20 = clamp01(0.2 * (t - 20.0));
    const double c66 = clamp01(0.1 * (t - 66.0));
    const double k = 1.0 - clamp01(0.4 * (t - 77.0));
    glClearColor(static_cast<float>((0.05 * c20 - 0.05 * c66) * k),
                 static_cast<float>(0.04 * c66 * k), static_cast<float>(0.09 * c66 * k), 0.0f);
    // Between 1.1 and 3 s the intro's depth stays.
    glClear(t > 1.1 && t < 3.0 ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | depthClearBits());
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

void drawSharkLayersA(SharkScene& scene, DemoContext& ctx) {
    const double t = scene.localTime;
    if (!(t >= 0.08 && t < 100.0)) {
        return;
    }
    const CameraRecord orbit = orbitLight(t);
    if (t > 59.5 && t < 77.0) {
        captureAquarium(scene, ctx, orbit, t);
    }
    itemEnded("aquarium capture");
    captureIntro(scene, ctx, t);
    itemEnded("intro capture");

    clearForTheWorld(t);
    ctx.drawFraction = 1.0f;
    itemEnded("clear");
    drawTumblingBoxes(scene, ctx, orbit, t);
    itemEnded("tumbling boxes");
    drawSky(ctx, t);
    itemEnded("sky");
    setUpFog();
    drawClouds(scene, ctx, t);
    itemEnded("clouds");
    drawBirds(ctx, t);
    itemEnded("birds");
    drawLamps(scene, ctx, t);
    itemEnded("lamps");
    if (t > 20.0 && t < 76.0) {
        glEnable(GL_FOG);
        drawBranchTreeB(scene, ctx, scene.branchTreeB, t);
    }
    glDisable(GL_FOG);
    enableProfiles(ctx);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    itemEnded("tree B");

    drawFloatingBoxes(scene, ctx, orbit, t);
    // Each of the row's layers is reported in every frame, drawn or not.
    for (const char* item : {"floating boxes", "aquarium sharks", "aquarium", "shark wakes"}) {
        itemEnded(item);
    }
    drawCoils(ctx, t);
    itemEnded("coils");

    seedRandom(22895);
    const double w = (1.0 - clamp01(0.3 * (t - 24.0))) * (0.16 + 0.84 * clamp01(t - 0.3));
    if (w > 0.001) {
        drawBranchTreeA(ctx, scene.branchTreeA, t);
    }
    itemEnded("tree A");
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    drawPolaroids(scene, ctx, t, w);
    itemEnded("polaroids");
}
