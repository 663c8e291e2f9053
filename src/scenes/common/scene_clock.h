// The clock every scene runs on. A scene's clock advances only in frames in which the scene is
// active: from the frame its predecessor's hand-over flag is up until its own end. The steps are
// the same for every scene (the inputs copy, the activity test, the advance, the hand-over flag,
// the end); what differs is written down once per scene in a SceneClockRule, above all its
// pacing, the speed factors it multiplies into the shared frame step.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>
#include <limits>

struct DemoContext;

// The clock's members, under the names the scenes' drawing code reads.
struct SceneClock {
    double localTime = 0.0;  // the scene's own clock in seconds
    double clockSum = 0.0;   // running sum of the (scaled) steps localTime is derived from
    int32_t frameCount = -1; // active frames since load, from the rule's starting count
    double scaledStep = 0.0; // this frame's step after the pacing
    FrameInputs inputs;      // the scene's copy of the frame inputs
};

// Multiplies the frame step in place by a scene's speed factors at scene time t (the clock
// before this frame's advance).
using ScenePacing = void (*)(double t, double& step);

// When a scene refreshes its inputs copy.
enum class InputsCopy {
    WhileActive, // only in frames in which the clock advances
    UntilOver,   // also while waiting for its predecessor
    EveryFrame,  // every render, whatever the scene's phase
};

// What ctx.currentInputs points at while the scene draws.
enum class SharedInputs { Frame, OwnCopy };

// The clock values load leaves.
struct SceneClockStart {
    double localTime = 0.0;
    double clockSum = 0.0;
    int32_t frameCount = -1;
};

constexpr double kNeverEnds = std::numeric_limits<double>::infinity();

struct SceneClockRule {
    SceneClockStart start;
    const bool* startFlag = nullptr; // the predecessor's hand-over flag; none: active at once
    bool* handOverFlag = nullptr;    // set once the clock has passed the hand-over
    double handOverTime = kNeverEnds;
    // Replaces the plain `localTime > handOverTime` test where a scene words it otherwise.
    bool (*pastHandOver)(double t) = nullptr;
    double endTime = kNeverEnds;  // over once localTime exceeds this before a frame
    bool endsAtHandOver = false;  // over once its own hand-over flag is up instead
    ScenePacing pacing = nullptr; // applied in active frames
    // Applied before the activity test, so it scales the shared step in waiting frames too.
    ScenePacing waitingPacing = nullptr;
    bool clampAtZero = false; // localTime = max(0, clockSum)
    InputsCopy inputsCopy = InputsCopy::WhileActive;
    SharedInputs sharedInputs = SharedInputs::Frame;
    bool auxAtAdvance = false; // writes localTime into the shared inputs' aux on the advance
};

// A scene of the hand-over chain: active once startFlag is up (at once without one), sets
// handOverFlag once its clock passes handOverTime and draws until the clock exceeds endTime.
constexpr SceneClockRule chainedSceneClock(const bool* startFlag, bool* handOverFlag,
                                           double handOverTime, double endTime,
                                           ScenePacing pacing) {
    SceneClockRule rule;
    rule.startFlag = startFlag;
    rule.handOverFlag = handOverFlag;
    rule.handOverTime = handOverTime;
    rule.endTime = endTime;
    rule.pacing = pacing;
    return rule;
}

// The values load leaves.
void startSceneClock(SceneClock& clock, const SceneClockRule& rule);

// One frame of the clock: the inputs copy, the activity test, the pacing (written back through
// timeStep and kept in scaledStep), the advance, the hand-over flag, ctx.currentInputs and the
// frame count. False when the scene is waiting or over and draws nothing this frame; the step
// is then left alone unless the rule paces waiting frames.
bool advanceSceneClock(SceneClock& clock, const SceneClockRule& rule, double* timeStep,
                       DemoContext& ctx, FrameInputs* frame);

// Whether the scene is past its end condition (with the value its clock has now).
bool sceneClockOver(const SceneClock& clock, const SceneClockRule& rule);

// Waiting until the first active frame, then active until the end condition holds.
ScenePhase sceneClockPhase(const SceneClock& clock, const SceneClockRule& rule);

// A presentation scene whose clock follows a rule: the interface's setTime, phase and clock come
// from here, the scene supplies render, load and its rule.
class ClockedScene : public Scene, public SceneClock {
public:
    explicit ClockedScene(const SceneClockRule& rule) : clockRule(&rule) {
        frameCount = rule.start.frameCount;
    }

    void setTime(const double& t) override { localTime = t; }
    ScenePhase phase() const override { return sceneClockPhase(*this, *clockRule); }
    double clock() const override { return localTime; }

    void startClock() { startSceneClock(*this, *clockRule); }
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame) {
        return advanceSceneClock(*this, *clockRule, timeStep, ctx, frame);
    }

private:
    const SceneClockRule* clockRule;
};

// Points a scene's callback slot at the scene for as long as it lives: the receiver callback of a
// pass reaches its scene through the slot, and once the render that made the guard has returned
// nothing reaches the scene through it.
template <typename SceneType> class ActiveSceneScope {
public:
    ActiveSceneScope(SceneType*& slot, SceneType& scene) : slot_(slot) { slot_ = &scene; }
    ~ActiveSceneScope() { slot_ = nullptr; }
    ActiveSceneScope(const ActiveSceneScope&) = delete;
    ActiveSceneScope& operator=(const ActiveSceneScope&) = delete;

private:
    SceneType*& slot_;
};
