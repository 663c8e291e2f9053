// The shark scene, the last segment: a title strip slides in while the water scene finishes, then
// growing branch trees, boxes, an aquarium with sharks, strands, faces, apes and credits, until
// the final fade to black ends the presentation (demoEnded). Starts the frame after waterDone
// with its clock at -3 s.
#pragma once

#include "framework/frame_inputs.h"
#include "framework/scene.h"

#include <cstdint>

struct DemoContext;
struct RenderTarget;

constexpr double kSharkStartTime = -3.0;
constexpr double kSharkFadeStart = 133.5;
constexpr double kSharkFadeRate = 0.16;
constexpr double kSharkFadeEnd = 1.25; // fade amount at which the presentation ends

class SharkScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;

    void startClock();
    // The activity test, the inputs copy, the speed bumps (in place, kept in scaledStep), the
    // advance, and demoEnded once the end fade is complete: (t - 133.5) x 0.16 > 1.25. The frame
    // that sets it is still drawn. False when the scene draws nothing this frame.
    bool advanceClock(double* timeStep, DemoContext& ctx, FrameInputs* frame);

    double localTime = 0.0; // equals clockSum; negative during the title strip
    double clockSum = 0.0;
    int32_t frameCount = -1; // active frames, -1 after load
    double scaledStep = 0.0;
    FrameInputs inputs;
};

// The speed bumps at scene time t, multiplied into the step one after another.
void sharkPacingInPlace(double t, double& step);

Scene* makeSharkScene();
