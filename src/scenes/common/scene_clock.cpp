/*
 * Carries out the per-frame steps of a scene clock, with every choice coming from the fields of a
 * SceneClockRule. startSceneClock resets the clock to the rule's start values and
 * advanceSceneClock runs one frame. sceneClockOver and sceneClockPhase read the result without
 * changing it.
 */
#include "scenes/common/scene_clock.h"

#include "framework/demo_context.h"

#include <algorithm>

namespace {

bool started(const SceneClockRule& rule) {
    return rule.startFlag == nullptr || *rule.startFlag;
}

bool pastHandOver(const SceneClockRule& rule, double t) {
    return rule.pastHandOver != nullptr ? rule.pastHandOver(t) : t > rule.handOverTime;
}

} // namespace

void startSceneClock(SceneClock& clock, const SceneClockRule& rule) {
    clock.localTime = rule.start.localTime;
    clock.clockSum = rule.start.clockSum;
    clock.frameCount = rule.start.frameCount;
}

// With the default endTime of kNeverEnds, and without endsAtHandOver, a scene is never over.
bool sceneClockOver(const SceneClock& clock, const SceneClockRule& rule) {
    if (rule.endsAtHandOver) {
        return rule.handOverFlag != nullptr && *rule.handOverFlag;
    }
    return clock.localTime > rule.endTime;
}

bool advanceSceneClock(SceneClock& clock, const SceneClockRule& rule, double* timeStep,
                       DemoContext& ctx, FrameInputs* frame) {
    if (rule.inputsCopy == InputsCopy::EveryFrame) {
        clock.inputs = *frame;
    }
    // The end test comes before any pacing, so a scene that is over never scales the shared step.
    if (sceneClockOver(clock, rule)) {
        return false;
    }
    const double t = clock.localTime;
    if (rule.waitingPacing != nullptr) {
        rule.waitingPacing(t, *timeStep);
    }
    if (rule.inputsCopy == InputsCopy::UntilOver) {
        clock.inputs = *frame;
    }
    // Waiting frames stop here after waitingPacing, so the clock, frame count and
    // ctx.currentInputs stay as they were.
    if (!started(rule)) {
        return false;
    }
    if (rule.inputsCopy == InputsCopy::WhileActive) {
        clock.inputs = *frame;
    }
    if (rule.pacing != nullptr) {
        rule.pacing(t, *timeStep);
    }
    // The paced step is written back through timeStep, so scenes paced later in the same frame
    // start from this product.
    clock.scaledStep = *timeStep;
    clock.clockSum += *timeStep;
    clock.localTime = rule.clampAtZero ? std::max(0.0, clock.clockSum) : clock.clockSum;
    if (rule.handOverFlag != nullptr && pastHandOver(rule, clock.localTime)) {
        *rule.handOverFlag = true;
    }
    ctx.currentInputs = rule.sharedInputs == SharedInputs::OwnCopy ? &clock.inputs : frame;
    if (rule.auxAtAdvance) {
        ctx.currentInputs->aux = clock.localTime;
    }
    clock.frameCount += 1;
    return true;
}

ScenePhase sceneClockPhase(const SceneClock& clock, const SceneClockRule& rule) {
    // A frame count still at its starting value means no frame has advanced yet.
    if (clock.frameCount <= rule.start.frameCount) {
        return ScenePhase::Waiting;
    }
    return sceneClockOver(clock, rule) ? ScenePhase::Over : ScenePhase::Active;
}
