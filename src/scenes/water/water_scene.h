// The water scene, sixth in render order and fifth on screen: under night fog a holder of water
// stirred by a fluid grid, swinging strands and rods, a fish and a bee, then a music box and an
// hourglass. Starts with twirlDone, hands over (waterDone) at local 88 s and draws until 92 s.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kWaterHandOverTime = 88.0;
constexpr double kWaterEndTime = 92.0;

class WaterScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;

    void startClock();
    // The activity test, the speed bumps (in place, kept in scaledStep) with the inputs copy after
    // the second of them, the advance, the hand-over flag and aux. False when nothing is drawn.
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame);

    double localTime = 0.0; // equals clockSum
    double clockSum = 0.0;
    int32_t frameCount = -1;
    double scaledStep = 0.0;
    FrameInputs inputs;
};

Scene* makeWaterScene();
