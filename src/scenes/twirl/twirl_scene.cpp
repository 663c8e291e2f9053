#include "scenes/twirl/twirl_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "scenes/common/scene_helpers.h"

#include <algorithm>

void twirlPacingInPlace(double t, double& step) {
    if (t > 76.0 && t < 81.0) {
        step *= 1.0 + 0.16 * speedBump((t - 76.0) * 0.2, 1.0);
    }
    if (t > 42.0 && t < 52.0) {
        step *= 1.0 + 0.14 * speedBump((t - 42.0) * 0.1, 3.0);
    }
    if (t > 57.0 && t < 67.0) {
        step *= 1.0 + 0.14 * speedBump((t - 57.0) * 0.1, 3.0);
    }
    if (t < 19.0) {
        step *= 1.12 - 0.12 * clamp01(t - 18.0);
    }
    if (t < 10.0) {
        step *= 1.19;
    }
    if (t > 16.0 && t < 19.0) {
        step *= 1.0 + 0.24 * speedBump((t - 16.0) / 3.0, 3.0);
    }
    if (t > 19.0 && t < 34.0) {
        step *= 1.0 + 0.18 * speedBump((t - 19.0) / 15.0, 5.0);
    }
    if (t > 54.0 && t < 63.0) {
        step *= 1.0 - 0.059 * speedBump((t - 54.0) / 9.0, 3.0);
    }
}

void TwirlScene::startClock() {
    localTime = 0.0;
    clockSum = 0.0;
    frameCount = -1;
}

void TwirlScene::load(DemoContext&) {
    startClock();
}

bool TwirlScene::advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
    if (localTime > kTwirlEndTime || !moonDone) {
        return false;
    }
    inputs = *frame;
    twirlPacingInPlace(localTime, *timeStep);
    scaledStep = *timeStep;
    clockSum += *timeStep;
    localTime = std::max(0.0, clockSum);
    ctx.currentInputs = frame;
    frameCount += 1;
    if (localTime > kTwirlHandOverTime) {
        twirlDone = true;
    }
    return true;
}

void TwirlScene::render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
}

ScenePhase TwirlScene::phase() const {
    if (frameCount < 0) {
        return ScenePhase::Waiting;
    }
    return localTime > kTwirlEndTime ? ScenePhase::Over : ScenePhase::Active;
}

Scene* makeTwirlScene() {
    return new TwirlScene();
}
