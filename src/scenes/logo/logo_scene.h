// The logo scene: the presentation's opening. A network of glowing beams grows from a ring while
// the camera travels through it under clouds and a lamp glow; later the beams scatter in depth,
// arcs sweep round and the logo shakes with the music. Active from the first frame; hands over
// (logoDone) at localTime > 40.1 and only clears the buffers once localTime exceeds 49.0.
#pragma once

#include "framework/demo_context.h"
#include "framework/frame_inputs.h"
#include "framework/scene.h"
#include "scenes/logo/beam_network.h"

#include <cstdint>

// Texture and program slots, as offsets from LogoScene::slotBase.
enum LogoSlot : int32_t {
    kLogoScreenCopy = 0, // 1024 x 1024 render texture
    kLogoGlowA = 1,      // 128 x 128 glow work textures
    kLogoGlowB = 6,
    kLogoDepth = 5,     // depth texture of the (unused) projector effect
    kLogoGradient = 10, // beam gradient
    kLogoBlob = 11,     // round glow
    kLogoClouds = 14,
    kLogoPlanes = 15,             // large planes and the darkening quad
    kLogoTexture = 16,            // the logo, with alpha
    kLogoBlurProgram = 0,         // Blur256
    kLogoProjectorProgram = 2,    // projection pair at 2 and 3; 2 is then replaced by:
    kLogoCircularBlurProgram = 2, // Blur_circular
};

constexpr int32_t kLogoMeshSlot = 0;
constexpr double kLogoStartTime = -5.9;
constexpr double kLogoHandOverTime = 40.1;
constexpr double kLogoEndTime = 49.0;
// Brightness of the clouds (the drifting glow from 17 s on). With w and w^2 in their colour, 1.5
// gives a warm orange haze that stays below the beams; each cloud drops out when its fading
// weight falls under 0.01, so the gain also sets how long the last clouds linger.
constexpr double kCloudGain = 1.5;

class LogoScene : public Scene {
public:
    void setTime(const double& t) override { localTime = t; }
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;
    ScenePhase phase() const override;
    double clock() const override { return localTime; }

    // The clock values load leaves: the clock starts at -5.9 s.
    void startClock();

    double localTime = 0.0; // equals clockSum after every active render
    double clockSum = 0.0;
    int32_t frameCount = 0;
    int32_t slotBase = 100;
    BeamNetwork network;
    FrameInputs inputs;

    int32_t slot(int32_t offset) const { return slotBase + offset; }
    // Adds the frame step to the clock and sets logoDone once past the hand-over; returns the
    // new localTime.
    double advanceClock(double step);
};

// Depth scatter of the beams, computed by the content pass every frame it visits a beam and read
// by its darkening quad. 0 after load.
extern double beamScatter;
// The logo scene being rendered; the content callback reaches the scene through it.
extern LogoScene* activeLogoScene;

// The scene's 3D content, drawn into the offscreen buffer as the receiver callback of the pass.
void drawLogoScene(DemoContext& ctx);
// The content pass's camera at local time t (eye, target, up into ctx): the travelling camera,
// blended into the climb camera from 17 s. The content's turn about z comes on top of it.
void setLogoContentCamera(DemoContext& ctx, double t);
// The offscreen view's widening at local time t: 105 degrees at the start, 75 from 32.3 s.
double logoFovAdjust(double t);

Scene* makeLogoScene();
