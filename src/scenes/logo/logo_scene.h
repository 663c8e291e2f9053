// The logo scene: the presentation's opening. A network of glowing beams grows from a ring while
// the camera travels through it under clouds and a lamp glow; later the beams scatter in depth,
// arcs sweep round and the logo shakes with the music. Active from the first frame; hands over
// (logoDone) at localTime > 40.1 and only clears the buffers once localTime exceeds 49.0.
#pragma once

#include "framework/demo_context.h"
#include "scenes/common/scene_clock.h"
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

// The clock starts at -5.9 s and equals clockSum after every active render; the step is never
// scaled.
class LogoScene : public ClockedScene {
public:
    LogoScene();
    void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                FrameInputs* frame) override;
    void load(DemoContext& ctx) override;

    int32_t slotBase = 100;
    BeamNetwork network;

    int32_t slot(int32_t offset) const { return slotBase + offset; }
};

// Depth scatter of the beams, computed by the content pass every frame it visits a beam and read
// by its darkening quad. 0 after load.
extern double beamScatter;
// The logo scene while its render runs, null otherwise; the content callback reaches the scene
// through it.
extern LogoScene* activeLogoScene;

// The scene's 3D content, drawn into the offscreen buffer as the receiver callback of the pass.
void drawLogoScene(DemoContext& ctx);
// The content pass's camera at local time t (eye, target, up into ctx): the travelling camera,
// blended into the climb camera from 17 s. The content's turn about z comes on top of it.
void setLogoContentCamera(DemoContext& ctx, double t);
// The offscreen view's widening at local time t: 105 degrees at the start, 75 from 32.3 s.
double logoFovAdjust(double t);

Scene* makeLogoScene();
