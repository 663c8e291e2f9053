#include "scenes/moon/moon_scene.h"

#include "framework/demo_context.h"
#include "framework/handover.h"
#include "scenes/common/scene_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

void moonPacingInPlace(double t, double& step) {
    if (t > 5.05 && t < 54.2) {
        step *= 1.095;
    }
    if (t < 17.0) {
        step *= 1.17 - 0.17 * clamp01(t - 14.0);
    }
    step *= 1.0 + 0.23 * std::sin(kPi * clamp01((t - 47.0) * 0.28));
    step *= 1.0 - 0.2 * std::sin(kPi * clamp01((t - 54.0) * 0.28));
}

} // namespace

void MoonScene::startClock() {
    localTime = 0.0;
    clockSum = 0.0;
    frameCount = -1;
}

void MoonScene::load(DemoContext&) {
    startClock();
}

bool MoonScene::advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
    inputs = *frame;
    if (moonDone || !islandDone) {
        return false;
    }
    const double t = localTime;
    moonPacingInPlace(t, *timeStep);
    scaledStep = *timeStep;
    clockSum += *timeStep;
    localTime = std::max(0.0, clockSum);
    if (localTime > kMoonHandOverTime) {
        moonDone = true;
    }
    ctx.currentInputs = frame;
    frameCount += 1;
    return true;
}

void MoonScene::render(double* timeStep, RenderTarget&, DemoContext& ctx, FrameInputs* frame) {
    if (!advanceClock(timeStep, ctx, frame) || ctx.clockOnly) {
        return;
    }
}

ScenePhase MoonScene::phase() const {
    if (frameCount < 0) {
        return ScenePhase::Waiting;
    }
    return moonDone ? ScenePhase::Over : ScenePhase::Active;
}

Scene* makeMoonScene() {
    return new MoonScene();
}
