#include "scenes/shark/shark_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "scenes/common/scene_helpers.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

void sharkPacingInPlace(double t, double& step) {
    if (t > 24.0 && t < 46.0) {
        step *= 1.0 + 0.05 * speedBump((t - 24.0) / 22.0, 6.0);
    }
    if (t > 59.0 && t < 79.0) {
        step *= 1.0 + 0.07 * speedBump((t - 59.0) * 0.05, 5.0);
    }
    if (t > 73.0 && t < 85.0) {
        step *= 1.0 + 0.4 * speedBump((t - 73.0) / 12.0, 5.0);
    }
    if (t > 54.5 && t < 64.0) {
        step *= 1.0 + 0.155 * speedBump((t - 54.5) / 9.5, 2.0);
    }
    if (t > 51.5 && t < 63.0) {
        step *= 1.0 + 0.055 * speedBump((t - 51.5) / 11.5, 2.0);
    }
    if (t > 46.5 && t < 56.0) {
        step *= 1.0 + 0.055 * speedBump((t - 46.5) / 9.5, 1.0);
    }
    if (t > 0.0 && t < 10.0) {
        step *= 1.0 - 0.35 * std::sin(kPi * clamp01(0.1 * t));
    }
}

void SharkScene::startClock() {
    clockSum = kSharkStartTime;
    localTime = kSharkStartTime;
    frameCount = -1;
}

void SharkScene::load(DemoContext&) {
    startClock();
}

bool SharkScene::advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
    if (!waterDone || demoEnded) {
        return false;
    }
    inputs = *frame;
    sharkPacingInPlace(localTime, *timeStep);
    scaledStep = *timeStep;
    clockSum += *timeStep;
    localTime = clockSum;
    ctx.currentInputs = frame;
    frameCount += 1;
    if ((localTime - kSharkFadeStart) * kSharkFadeRate > kSharkFadeEnd) {
        demoEnded = true;
    }
    return true;
}

void SharkScene::render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
}

ScenePhase SharkScene::phase() const {
    if (frameCount < 0) {
        return ScenePhase::Waiting;
    }
    return demoEnded ? ScenePhase::Over : ScenePhase::Active;
}

Scene* makeSharkScene() {
    return new SharkScene();
}
