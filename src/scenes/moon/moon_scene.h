// The moon scene, third in render order: a house traced by wire, a moon rising on barbed-wire
// threads, rosettes, birds, sparks and a reflecting water plane; the moon finally shatters.
// Starts with islandDone and draws until it hands over (moonDone) at local 61.2 s.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kMoonHandOverTime = 61.2;

class MoonScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;

    void startClock();
    // The inputs copy (every frame), the activity test, the pacing (in place), the advance and the
    // hand-over flag, which also marks the last frame. False when the scene draws nothing.
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame);

    double localTime = 0.0; // max(0, clockSum)
    double clockSum = 0.0;
    int32_t frameCount = -1;
    double scaledStep = 0.0; // this frame's step after the pacing
    FrameInputs inputs;
};

Scene* makeMoonScene();
