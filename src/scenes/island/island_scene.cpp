#include "scenes/island/island_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "math/spline.h"
#include "scenes/common/scene_helpers.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The pacing that applies whether or not the scene has started.
void islandPacingInPlace(double t, double& step) {
    if (t < 19.0) {
        step *= 0.865;
    }
    if (t > 19.0 && t < 34.0) {
        step *= 1.09;
    }
    if (t > 34.0 && t < 46.0) {
        step *= 0.9;
    }
    if (t > 50.0) {
        step *= 1.0 + 0.1 * clamp01(t - 50.0);
    }
}

// The slow-down around the saws (from 41 s) and the ease back to full speed after 46 s.
double islandBrake(double t) {
    double b = 1.0 - 0.68 * std::sin(kPi * clamp01((t - 41.0) * 0.24));
    if (t >= 46.0) {
        b *= 1.0 - (0.45 - 0.45 * easePulse(clamp01((t - 46.0) * 0.99), 2.0));
    }
    return b;
}

} // namespace

void IslandScene::startClock() {
    localTime = 0.0;
    clockSum = 0.0;
    frameCount = -1;
}

void IslandScene::load(DemoContext&) {
    startClock();
}

bool IslandScene::advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
    const double t = localTime;
    if (t > kIslandEndTime) {
        return false;
    }
    islandPacingInPlace(t, *timeStep);
    inputs = *frame;
    if (!logoDone) {
        return false;
    }
    if (t > 54.0) {
        *timeStep *= 1.02;
    }
    *timeStep *= islandBrake(t);
    clockSum += *timeStep;
    localTime = clockSum;
    if (localTime > kIslandHandOverTime) {
        islandDone = true;
    }
    inputs.aux = localTime;
    ctx.currentInputs = &inputs;
    ctx.sceneStep = *timeStep;
    frameCount += 1;
    return true;
}

void IslandScene::render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
}

ScenePhase IslandScene::phase() const {
    if (frameCount < 0) {
        return ScenePhase::Waiting;
    }
    return localTime > kIslandEndTime ? ScenePhase::Over : ScenePhase::Active;
}

Scene* makeIslandScene() {
    return new IslandScene();
}
