// The island scene, second in render order: an island lit by projected caustics and lines,
// growing vines, spinning fans and saws, a rippling water quad and strip sprites, composited with
// glow, a chromatic zoom blur and grain. Starts with logoDone, hands over (islandDone) at local
// 59.6 s and draws until 63.85 s.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kIslandHandOverTime = 59.6;
constexpr double kIslandEndTime = 63.85;

class IslandScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;

    // The clock values load leaves.
    void startClock();
    // The frame's clock: the end test, the pacing (scaling the shared step in place), the inputs
    // copy, the advance and the hand-over flag. False when the scene draws nothing this frame.
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame);

    double localTime = 0.0; // equals clockSum
    double clockSum = 0.0;
    int32_t frameCount = -1;
    FrameInputs inputs;
};

Scene* makeIslandScene();
