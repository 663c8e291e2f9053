#include "scenes/water/water_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "scenes/common/scene_helpers.h"

void WaterScene::startClock() {
    localTime = 0.0;
    clockSum = 0.0;
    frameCount = -1;
}

void WaterScene::load(DemoContext&) {
    startClock();
}

bool WaterScene::advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
    const double t = localTime;
    if (t > kWaterEndTime || !twirlDone) {
        return false;
    }
    double& step = *timeStep;
    if (t > 1.5 && t < 5.5) {
        step *= 1.0 - 0.15 * speedBump((t - 1.5) * 0.25, 1.0);
    }
    if (t > 53.5 && t < 59.9) {
        step *= 1.0 + 0.18 * speedBump((t - 53.5) * 0.1562499976716936, 2.9);
    }
    inputs = *frame;
    if (t > 29.0 && t < 38.7) {
        step *= (1.0 - 0.79 * speedBump((t - 29.0) * 0.33, 1.0)) *
                (1.0 + 2.1 * speedBump((t - 34.5) * 0.24, 1.0));
    }
    if (t > 11.8 && t < 14.4) {
        step *= 1.0 - 0.19 * speedBump((t - 11.8) * 0.39, 1.0);
    }
    if (t > 15.0 && t < 18.5) {
        step *= 1.0 + 0.14 * speedBump((t - 15.0) * 0.29, 1.0);
    }
    if (t > 14.0 && t < 16.9) {
        step *= 1.0 + 0.12 * speedBump((t - 14.0) * 0.35, 1.0);
    }
    if (t > 82.0 && t < 90.3) {
        step *= 1.0 + 0.14 * speedBump((t - 82.0) * 0.12, 1.0);
    }
    scaledStep = step;
    clockSum += step;
    localTime = clockSum;
    if (localTime > kWaterHandOverTime) {
        waterDone = true;
    }
    ctx.currentInputs = frame;
    frame->aux = localTime;
    frameCount += 1;
    return true;
}

void WaterScene::render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
}

ScenePhase WaterScene::phase() const {
    if (frameCount < 0) {
        return ScenePhase::Waiting;
    }
    return localTime > kWaterEndTime ? ScenePhase::Over : ScenePhase::Active;
}

Scene* makeWaterScene() {
    return new WaterScene();
}
