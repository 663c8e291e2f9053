// The twirl scene, fourth in render order: in a black fogged void a twirled shell spins away, a
// glowing rope swings between moving anchors, a fan flies past, a curl grows turn by turn and a
// frozen frame finally tilts in like a photograph. Starts with moonDone, hands over (twirlDone)
// at local 81.35 s and draws until 87.8 s.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kTwirlHandOverTime = 81.35;
constexpr double kTwirlEndTime = 87.8;

class TwirlScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;

    void startClock();
    // The activity test, the inputs copy, the speed bumps (in place, kept in scaledStep), the
    // advance and the hand-over flag. False when the scene draws nothing this frame.
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame);

    double localTime = 0.0; // max(0, clockSum)
    double clockSum = 0.0;
    int32_t frameCount = -1;
    double scaledStep = 0.0;
    FrameInputs inputs;
};

// The speed bumps at scene time t, multiplied into the step one after another.
void twirlPacingInPlace(double t, double& step);

Scene* makeTwirlScene();
